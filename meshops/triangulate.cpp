// Midpoint subdivision.
//
// 1. New positions: the old ones, then for edge e = (a, b) of edgeList the
//    midpoint p_b + (p_a - p_b) * 0.5 at index vertexCount + e.
// 2. Four workers, faces split into quarters (q = faceCount / 4, the last
//    worker also takes the remainder). For face (a, b, c) the midpoints of
//    (a, b), (b, c), (a, c) are looked up in edgeList, which is sorted by
//    (lower, higher): a table of where each lower index's run starts, then a
//    bisection within the run, gives the first record equal to the edge, the
//    same record a search from the start finds. The midpoints are mapped by
//    viewMatrix (no screen offset); the face is selected when every midpoint
//    lies in the target area (corners shifted by minus the view centre,
//    half-open ranges) and, on "posi", one of them has a negative view z
//    (sign bit set). A selected face gives (a, m_ab, m_ac),
//    (m_ab, m_bc, m_ac), (m_ab, b, m_bc), (m_ac, m_bc, c); another one
//    itself. Every face has four slots; the slots left out are (0, 0, 0), and
//    a written slot that is (0, 0, 0) is dropped as well, so each worker
//    packs what remains from the start of its own slots.
// 3. The workers' packed runs are moved together in worker order, which is
//    the order of the faces, and the rest of the slot array is cleared. The
//    result does not depend on how the faces are split among workers.
//
// A face whose edge is missing from edgeList (a stale table) is kept whole.
// Both new arrays are allocated before anything changes; if either cannot be
// had, "Memory fail." is shown and the mesh stays as it was.
#include "meshops/triangulate.h"

#include <cmath>
#include <cstring>

#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "core/progress.h"
#include "core/worker_fanout.h"

namespace {

constexpr int workerCount = 4;
// Runs at least this long are bisected; shorter ones are walked.
constexpr int32_t walkLimit = 8;

struct Subdivision {
  const Face* faces;
  const Edge* edges;
  const int32_t* runStart;  // per lower index: first record with that lower index or more; null: none
  const Vec3* positions;    // the new position array
  Face* slots;
  int32_t faceCount;
  int32_t vertexCount;  // before the subdivision
  int32_t edgeCount;
  float matrix[9];
  float xLow, xHigh, yLow, yHigh;
  bool nearSideOnly;
  int32_t packed[workerCount];
};
Subdivision work;

// Position of the edge (lower, higher) in edgeList, or -1.
int32_t findEdge(int32_t lower, int32_t higher) {
  int32_t first = 0, end = work.edgeCount;
  if (work.runStart) {
    if (lower < 0 || lower >= work.vertexCount) return -1;
    first = work.runStart[lower];
    end = work.runStart[lower + 1];
  }
  const Edge* edges = work.edges;
  if (end - first < walkLimit) {
    for (int32_t e = first; e < end; ++e)
      if (edges[e].lower == lower && edges[e].higher == higher) return e;
    return -1;
  }
  while (first < end) {
    int32_t middle = first + (end - first) / 2;
    const Edge& m = edges[middle];
    if (m.lower < lower || (m.lower == lower && m.higher < higher))
      first = middle + 1;
    else
      end = middle;
  }
  if (first < work.edgeCount && edges[first].lower == lower && edges[first].higher == higher) return first;
  return -1;
}

int32_t midpointOf(int32_t u, int32_t v) {
  int32_t e = u <= v ? findEdge(u, v) : findEdge(v, u);
  return e < 0 ? -1 : work.vertexCount + e;
}

// The midpoint in view space: inside the target area, and its z sign.
bool insideArea(const Vec3& p, bool* nearSide) {
  const float* m = work.matrix;
  float x = p.x * m[0] + p.y * m[3] + p.z * m[6];
  float y = p.x * m[1] + p.y * m[4] + p.z * m[7];
  float z = p.x * m[2] + p.y * m[5] + p.z * m[8];
  *nearSide = std::signbit(z);
  return x >= work.xLow && x < work.xHigh && y >= work.yLow && y < work.yHigh;
}

// Slots that are (0, 0, 0) are dropped by the packing.
inline void putSlot(Face* out, size_t* written, Face face) {
  if (face.a != 0 || face.b != 0 || face.c != 0) out[(*written)++] = face;
}

void subdivideFaces(int workerIndex) {
  int32_t quarter = work.faceCount / workerCount;
  int32_t first = workerIndex * quarter;
  int32_t end = workerIndex == workerCount - 1 ? work.faceCount : first + quarter;
  Face* out = work.slots + (size_t)first * 4;
  size_t written = 0;
  ProgressCounter counter;
  for (int32_t f = first; f < end; ++f) {
    if (counter.tick()) break;  // the caller drops the slots
    Face face = work.faces[f];
    int32_t ab = midpointOf(face.a, face.b);
    int32_t bc = midpointOf(face.b, face.c);
    int32_t ac = midpointOf(face.a, face.c);
    bool selected = ab >= 0 && bc >= 0 && ac >= 0;
    if (selected) {
      bool nearAb, nearBc, nearAc;
      selected = insideArea(work.positions[ab], &nearAb);
      selected = insideArea(work.positions[bc], &nearBc) && selected;
      selected = insideArea(work.positions[ac], &nearAc) && selected;
      if (work.nearSideOnly && !(nearAb || nearBc || nearAc)) selected = false;
    }
    if (!selected) {
      putSlot(out, &written, face);
      continue;
    }
    putSlot(out, &written, {face.a, ab, ac});
    putSlot(out, &written, {ab, bc, ac});
    putSlot(out, &written, {ab, face.b, bc});
    putSlot(out, &written, {ac, bc, face.c});
  }
  work.packed[workerIndex] = (int32_t)written;
}

void buildMidpoints(const MeshStore& mesh, Vec3* positions) {
  std::memcpy(positions, mesh.vertexPositions, (size_t)mesh.vertexCount * sizeof(Vec3));
  Vec3* midpoints = positions + mesh.vertexCount;
  for (int32_t e = 0; e < mesh.edgeCount; ++e) {
    const Vec3& a = mesh.vertexPositions[mesh.edgeList[e].lower];
    const Vec3& b = mesh.vertexPositions[mesh.edgeList[e].higher];
    midpoints[e] = {b.x + (a.x - b.x) * 0.5f, b.y + (a.y - b.y) * 0.5f, b.z + (a.z - b.z) * 0.5f};
  }
}

// runStart[v] = first record whose lower index is v or more, v = 0 .. vertexCount.
// False when the table does not hold a valid sorted list (the lookup then
// bisects the whole table).
bool buildRunStarts(const MeshStore& mesh, int32_t* runStart) {
  int32_t v = 0;
  for (int32_t e = 0; e < mesh.edgeCount; ++e) {
    int32_t lower = mesh.edgeList[e].lower;
    if (lower < v - 1 || lower >= mesh.vertexCount || lower < 0) return false;
    while (v <= lower) runStart[v++] = e;
  }
  while (v <= mesh.vertexCount) runStart[v++] = mesh.edgeCount;
  return true;
}

}  // namespace

bool triangulate(MeshStore& mesh, const TriangulateOptions& options) {
  announceProgress("Do triangulation ..");
  size_t positionBytes = (size_t)((int64_t)mesh.vertexCount + mesh.edgeCount + 10) * sizeof(Vec3);
  size_t slotBytes = (size_t)mesh.faceCount * 4 * sizeof(Face) + 40 * 48;
  Vec3* positions = static_cast<Vec3*>(allocateMeshArray(positionBytes));
  Face* slots = positions ? static_cast<Face*>(allocateMeshArray(slotBytes)) : nullptr;
  if (!slots) {
    if (positions) pageFree(positions, positionBytes);
    clearProgress();
    return false;
  }
  // Scratch for the run table; without it the lookup bisects the whole table.
  size_t runBytes = ((size_t)mesh.vertexCount + 2) * sizeof(int32_t);
  int32_t* runStart = static_cast<int32_t*>(pageAlloc(runBytes));
  if (runStart && !buildRunStarts(mesh, runStart)) {
    pageFree(runStart, runBytes);
    runStart = nullptr;
  }

  buildMidpoints(mesh, positions);

  work.faces = mesh.faceVertices;
  work.edges = mesh.edgeList;
  work.runStart = runStart;
  work.positions = positions;
  work.slots = slots;
  work.faceCount = mesh.faceCount;
  work.vertexCount = mesh.vertexCount;
  work.edgeCount = mesh.edgeCount;
  std::memcpy(work.matrix, options.viewMatrix, sizeof(work.matrix));
  work.xLow = options.area.left - options.centreX;
  work.xHigh = options.area.right - options.centreX;
  work.yLow = options.area.top - options.centreY;
  work.yHigh = options.area.bottom - options.centreY;
  work.nearSideOnly = options.nearSideOnly;
  progressTotal((uint64_t)mesh.faceCount);
  runOnWorkers(subdivideFaces, workerCount);
  if (progressStopRequested()) {
    if (runStart) pageFree(runStart, runBytes);
    pageFree(slots, slotBytes);
    pageFree(positions, positionBytes);
    clearProgress();
    return false;
  }

  // Move the packed runs together and clear what is left behind.
  size_t total = (size_t)work.packed[0];
  int32_t quarter = mesh.faceCount / workerCount;
  for (int i = 1; i < workerCount; ++i) {
    size_t from = (size_t)i * quarter * 4;
    if (work.packed[i] && from != total) std::memmove(slots + total, slots + from, (size_t)work.packed[i] * sizeof(Face));
    total += (size_t)work.packed[i];
  }
  size_t slotTotal = (size_t)mesh.faceCount * 4;
  if (slotTotal > total) std::memset(slots + total, 0, (slotTotal - total) * sizeof(Face));

  if (runStart) pageFree(runStart, runBytes);
  installGeometry(mesh, positions, positionBytes, slots, slotBytes);
  mesh.vertexCount += mesh.edgeCount;
  mesh.faceCount = (int32_t)total;
  clearProgress();
  return true;
}
