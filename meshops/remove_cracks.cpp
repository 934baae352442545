// Crack removal.
//
// For each edge (a, b) in edgeList order: m is the first vertex in index
// order with mid - tol <= p_m < mid + tol in x, y and z (mid = (p_a + p_b) *
// 0.5, tol = 0.00005); the face split is the first face, in order, of which
// exactly two indices are a or b, with the faces as the earlier splits left
// them. Two indexes replace the scans of vertices and faces:
//
// 1. Vertex grid. Positions do not change here, so m is found for every
//    edge beforehand, on four workers over quarters of the edge list. Finite
//    vertices are binned by cell (side at least 0.00025, about one vertex per
//    cell on a surface mesh) into hashed buckets, each listing its vertices
//    in index order. The cell of a coordinate is a monotone function of it,
//    so every vertex inside an edge's tolerance box lies in a cell between
//    the cells of the box's corners (at most two per axis); those buckets are
//    searched with the exact test and the smallest passing index wins.
// 2. Edge-to-face index, only for the edges that found an m (the only ones
//    that look for a face), and only for their end vertices. A face with
//    three different indices matches edge (a, b) exactly when {a, b} is one
//    of its edges; a face (u, u, w), u != w, matches every edge (u, x) with
//    x != w, and (u, u, u) matches none. So each such edge keeps the faces
//    that had it at the start (ascending), plus the faces that gained it
//    through a split, and each end vertex keeps the faces of the form
//    (u, u, w) around it. Entries are never removed: a candidate counts only
//    when the face, as it is now, passes the exact test, and the answer is
//    the smallest face index among them, which is the first face in order.
//
// The faces are split in a copy of the face array that has room for one new
// face per such edge after the old ones; the new faces are written there
// (they are not searched, as the old faces are) and the copy is installed
// when at least one face was split. Nothing changes before all memory is
// had; without it "Memory fail." is shown and the mesh stays as it was.
#include "meshops/remove_cracks.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "mesh/mesh_store.h"
#include "meshops/normals_common.h"
#include "platform/platform.h"
#include "core/vecmath.h"
#include "core/progress.h"
#include "core/worker_fanout.h"

namespace {

constexpr float tolerance = 0.00005f;
constexpr float smallestCell = 0.00025f;
constexpr int64_t largestCell = (1 << 21) - 1;
constexpr int workerCount = 4;
// Below this many edges the midpoints are searched on the calling thread.
constexpr int32_t workerEdgeThreshold = 8192;

// Page memory taken for one run, released together at the end.
struct Scratch {
  void* memory[16];
  size_t bytes[16];
  int count;
  bool failed;
};
Scratch scratch;

template <typename T>
T* takeScratch(size_t records) {
  size_t bytes = records * sizeof(T) + 16;
  if (scratch.count == 16) scratch.failed = true;
  void* memory = scratch.failed ? nullptr : allocateMeshArray(bytes);
  if (!memory) {
    scratch.failed = true;
    return nullptr;
  }
  scratch.memory[scratch.count] = memory;
  scratch.bytes[scratch.count++] = bytes;
  return static_cast<T*>(memory);
}

void releaseScratch() {
  for (int i = 0; i < scratch.count; ++i) pageFree(scratch.memory[i], scratch.bytes[i]);
  scratch.count = 0;
  scratch.failed = false;
}

// ---------------------------------------------------------------- vertex grid

struct GridVertex {
  float x, y, z;
  int32_t index;
};

struct VertexGrid {
  float low[3];
  double cellsPerUnit;
  int bucketBits;
  int32_t* bucketStart;  // bucketCount + 1
  GridVertex* vertices;  // by bucket, ascending index within a bucket
};
VertexGrid grid;

// The mesh the midpoints are searched in, shared with the worker jobs.
struct MidpointSource {
  const Vec3* positions;
  const Edge* edges;
  int32_t edgeCount;
};
MidpointSource source;

inline int32_t cellOf(float coordinate, int axis) {
  double t = (double)(coordinate - grid.low[axis]) * grid.cellsPerUnit;
  if (!(t > 0.0)) return 0;
  if (t >= (double)largestCell) return (int32_t)largestCell;
  return (int32_t)t;
}

inline uint32_t bucketOf(int32_t x, int32_t y, int32_t z) {
  uint64_t h = (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^
               (uint64_t)z * 0x165667B19E3779F9ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return (uint32_t)(h >> (64 - grid.bucketBits));
}

inline bool finite3(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Non-finite vertices never pass the tolerance test and are left out.
bool buildVertexGrid(const MeshStore& mesh) {
  int32_t finiteCount = 0;
  float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  for (int32_t v = 0; v < mesh.vertexCount; ++v) {
    const Vec3& p = mesh.vertexPositions[v];
    if (!finite3(p)) continue;
    const float c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      if (finiteCount == 0 || c[k] < low[k]) low[k] = c[k];
      if (finiteCount == 0 || c[k] > high[k]) high[k] = c[k];
    }
    ++finiteCount;
  }
  double extent = 0.0;
  for (int k = 0; k < 3; ++k) {
    grid.low[k] = low[k];
    double side = (double)high[k] - (double)low[k];
    if (side > extent) extent = side;
  }
  double cell = finiteCount > 0 ? extent / std::sqrt((double)finiteCount) : 1.0;
  if (cell < smallestCell) cell = smallestCell;
  grid.cellsPerUnit = 1.0 / cell;
  grid.bucketBits = 1;
  while (grid.bucketBits < 30 && ((int64_t)1 << grid.bucketBits) < finiteCount) ++grid.bucketBits;
  size_t bucketCount = (size_t)1 << grid.bucketBits;

  grid.bucketStart = takeScratch<int32_t>(bucketCount + 1);
  grid.vertices = takeScratch<GridVertex>((size_t)finiteCount);
  uint32_t* vertexBucket = takeScratch<uint32_t>((size_t)mesh.vertexCount);
  if (scratch.failed) return false;
  int32_t* start = grid.bucketStart;
  for (int32_t v = 0; v < mesh.vertexCount; ++v) {
    const Vec3& p = mesh.vertexPositions[v];
    if (!finite3(p)) continue;
    uint32_t bucket = bucketOf(cellOf(p.x, 0), cellOf(p.y, 1), cellOf(p.z, 2));
    vertexBucket[v] = bucket;
    ++start[bucket + 1];
  }
  for (size_t i = 0; i < bucketCount; ++i) start[i + 1] += start[i];
  // Bucket fill cursors: the starts, moved up one bucket and restored after.
  for (int32_t v = 0; v < mesh.vertexCount; ++v) {
    const Vec3& p = mesh.vertexPositions[v];
    if (!finite3(p)) continue;
    grid.vertices[start[vertexBucket[v]]++] = {p.x, p.y, p.z, v};
  }
  for (size_t i = bucketCount; i > 0; --i) start[i] = start[i - 1];
  start[0] = 0;
  return true;
}

// The first vertex, in index order, inside the tolerance box around the
// midpoint of (a, b); -1 when there is none.
int32_t findMidpointVertex(int32_t a, int32_t b) {
  const Vec3& pa = source.positions[a];
  const Vec3& pb = source.positions[b];
  float mx = (pa.x + pb.x) * 0.5f, my = (pa.y + pb.y) * 0.5f, mz = (pa.z + pb.z) * 0.5f;
  float lx = mx - tolerance, ly = my - tolerance, lz = mz - tolerance;
  float hx = mx + tolerance, hy = my + tolerance, hz = mz + tolerance;
  if (!(std::isfinite(lx) && std::isfinite(ly) && std::isfinite(lz) && std::isfinite(hx) && std::isfinite(hy) &&
        std::isfinite(hz)))
    return -1;
  int32_t x0 = cellOf(lx, 0), x1 = cellOf(hx, 0);
  int32_t y0 = cellOf(ly, 1), y1 = cellOf(hy, 1);
  int32_t z0 = cellOf(lz, 2), z1 = cellOf(hz, 2);
  int32_t best = INT32_MAX;
  for (int32_t x = x0; x <= x1; ++x)
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t z = z0; z <= z1; ++z) {
        uint32_t bucket = bucketOf(x, y, z);
        const GridVertex* v = grid.vertices + grid.bucketStart[bucket];
        const GridVertex* end = grid.vertices + grid.bucketStart[bucket + 1];
        for (; v < end && v->index < best; ++v) {
          if (lx <= v->x && v->x < hx && ly <= v->y && v->y < hy && lz <= v->z && v->z < hz) {
            best = v->index;
            break;
          }
        }
      }
  return best == INT32_MAX ? -1 : best;
}

int32_t* edgeMidpoint;  // per edge: m, or -1

void findMidpoints(int workerIndex) {
  int32_t first = 0, end = source.edgeCount;
  if (workerIndex >= 0) {
    int32_t quarter = source.edgeCount / workerCount;
    first = workerIndex * quarter;
    end = workerIndex == workerCount - 1 ? source.edgeCount : first + quarter;
  }
  ProgressCounter counter;
  for (int32_t e = first; e < end; ++e) {
    if (counter.tick()) return;  // the caller sees the stop and changes nothing
    edgeMidpoint[e] = findMidpointVertex(source.edges[e].lower, source.edges[e].higher);
  }
}

// ---------------------------------------------------------------- face index

struct ListNode {
  int32_t face;
  int32_t next;
};

struct FaceIndex {
  int32_t splitCount;     // edges with a midpoint vertex
  int32_t* splitEdge;     // their positions in edgeList, in order
  uint64_t* splitKey;     // their (lower, higher) as one ascending key
  int32_t* vertexSlot;    // per vertex: slot of an end vertex of such an edge, or -1
  int32_t slotCount;
  int32_t* firstFaces;    // per split edge: start in firstFaceList (splitCount + 1)
  int32_t* firstFaceList; // faces holding the edge at the start, ascending
  int32_t* gainedHead;    // per split edge: faces that gained it (list heads)
  int32_t* flatHead;      // per slot: faces (u, u, w) around the vertex (list heads)
  ListNode* nodes;
  int32_t nodeCount;
};
FaceIndex faceIndex;

inline uint64_t keyOf(int32_t u, int32_t v) {
  if (u > v) {
    int32_t t = u;
    u = v;
    v = t;
  }
  return (uint64_t)(uint32_t)u << 32 | (uint32_t)v;
}

// The first split edge with this key, or -1.
int32_t findSplitEdge(uint64_t key) {
  int32_t first = 0, end = faceIndex.splitCount;
  while (first < end) {
    int32_t middle = first + (end - first) / 2;
    if (faceIndex.splitKey[middle] < key)
      first = middle + 1;
    else
      end = middle;
  }
  return first < faceIndex.splitCount && faceIndex.splitKey[first] == key ? first : -1;
}

inline bool marked(int32_t v) { return faceIndex.vertexSlot[v] >= 0; }

inline void pushNode(int32_t* head, int32_t face) {
  faceIndex.nodes[faceIndex.nodeCount] = {face, *head};
  *head = faceIndex.nodeCount++;
}

// For a face (u, u, w) with u != w (in any order) sets *u and returns true;
// false for three different or three equal indices.
inline bool flatVertex(const Face& f, int32_t* u) {
  if (f.a == f.b && f.b == f.c) return false;
  if (f.a == f.b || f.a == f.c) {
    *u = f.a;
    return true;
  }
  if (f.b == f.c) {
    *u = f.b;
    return true;
  }
  return false;
}

inline bool distinct(const Face& f) { return f.a != f.b && f.b != f.c && f.a != f.c; }

// Adds a face to the lists it belongs to now (after a split).
void indexChangedFace(const Face& f, int32_t face) {
  if (distinct(f)) {
    const int32_t pairs[3][2] = {{f.a, f.b}, {f.b, f.c}, {f.a, f.c}};
    for (const auto& p : pairs) {
      if (!marked(p[0]) || !marked(p[1])) continue;
      int32_t s = findSplitEdge(keyOf(p[0], p[1]));
      if (s >= 0) pushNode(&faceIndex.gainedHead[s], face);
    }
    return;
  }
  int32_t u;
  if (flatVertex(f, &u) && marked(u)) pushNode(&faceIndex.flatHead[faceIndex.vertexSlot[u]], face);
}

// Counts (pass 0) or fills (pass 1) the start lists from the faces in order.
void scanStartFaces(const Face* faces, int32_t faceCount, int pass, int32_t* cursor) {
  for (int32_t face = 0; face < faceCount; ++face) {
    const Face& f = faces[face];
    int marks = (int)marked(f.a) + (int)marked(f.b) + (int)marked(f.c);
    if (marks < 2) continue;  // a face (u, u, w) with u marked has two marks
    if (!distinct(f)) {
      int32_t u;
      if (flatVertex(f, &u) && marked(u)) {
        if (pass == 0)
          ++faceIndex.nodeCount;
        else
          pushNode(&faceIndex.flatHead[faceIndex.vertexSlot[u]], face);
      }
      continue;
    }
    const int32_t pairs[3][2] = {{f.a, f.b}, {f.b, f.c}, {f.a, f.c}};
    for (const auto& p : pairs) {
      if (!marked(p[0]) || !marked(p[1])) continue;
      int32_t s = findSplitEdge(keyOf(p[0], p[1]));
      if (s < 0) continue;
      if (pass == 0)
        ++faceIndex.firstFaces[s + 1];
      else
        faceIndex.firstFaceList[cursor[s]++] = face;
    }
  }
}

bool buildFaceIndex(const MeshStore& mesh) {
  int32_t n = 0;
  for (int32_t e = 0; e < mesh.edgeCount; ++e) n += edgeMidpoint[e] >= 0;
  faceIndex.splitCount = n;
  faceIndex.splitEdge = takeScratch<int32_t>((size_t)n);
  faceIndex.splitKey = takeScratch<uint64_t>((size_t)n);
  faceIndex.vertexSlot = takeScratch<int32_t>((size_t)mesh.vertexCount);
  faceIndex.firstFaces = takeScratch<int32_t>((size_t)n + 1);
  faceIndex.gainedHead = takeScratch<int32_t>((size_t)n);
  if (scratch.failed) return false;
  std::memset(faceIndex.vertexSlot, 0xFF, (size_t)mesh.vertexCount * sizeof(int32_t));
  std::memset(faceIndex.gainedHead, 0xFF, (size_t)n * sizeof(int32_t));
  faceIndex.slotCount = 0;
  for (int32_t e = 0, s = 0; e < mesh.edgeCount; ++e) {
    if (edgeMidpoint[e] < 0) continue;
    const Edge& edge = mesh.edgeList[e];
    faceIndex.splitEdge[s] = e;
    faceIndex.splitKey[s++] = keyOf(edge.lower, edge.higher);
    if (!marked(edge.lower)) faceIndex.vertexSlot[edge.lower] = faceIndex.slotCount++;
    if (!marked(edge.higher)) faceIndex.vertexSlot[edge.higher] = faceIndex.slotCount++;
  }
  faceIndex.nodeCount = 0;
  scanStartFaces(mesh.faceVertices, mesh.faceCount, 0, nullptr);
  for (int32_t s = 0; s < n; ++s) faceIndex.firstFaces[s + 1] += faceIndex.firstFaces[s];
  // Room for the faces (u, u, w) at the start and three entries per split.
  size_t nodeRoom = (size_t)faceIndex.nodeCount + 3 * (size_t)n;
  faceIndex.flatHead = takeScratch<int32_t>((size_t)faceIndex.slotCount);
  faceIndex.firstFaceList = takeScratch<int32_t>((size_t)faceIndex.firstFaces[n]);
  faceIndex.nodes = takeScratch<ListNode>(nodeRoom);
  int32_t* cursor = takeScratch<int32_t>((size_t)n);
  if (scratch.failed) return false;
  std::memset(faceIndex.flatHead, 0xFF, (size_t)faceIndex.slotCount * sizeof(int32_t));
  std::memcpy(cursor, faceIndex.firstFaces, (size_t)n * sizeof(int32_t));
  faceIndex.nodeCount = 0;
  scanStartFaces(mesh.faceVertices, mesh.faceCount, 1, cursor);
  return true;
}

// ---------------------------------------------------------------- splitting

inline bool holdsEdge(const Face& f, int32_t a, int32_t b) {
  int hits = (f.a == a || f.a == b) + (f.b == a || f.b == b) + (f.c == a || f.c == b);
  return hits == 2;
}

int32_t firstFaceWithEdge(const Face* faces, int32_t s, int32_t a, int32_t b) {
  int32_t best = INT32_MAX;
  for (int32_t i = faceIndex.firstFaces[s]; i < faceIndex.firstFaces[s + 1]; ++i) {
    int32_t face = faceIndex.firstFaceList[i];
    if (holdsEdge(faces[face], a, b)) {
      best = face;
      break;
    }
  }
  int32_t heads[3] = {faceIndex.gainedHead[s], faceIndex.flatHead[faceIndex.vertexSlot[a]],
                      a != b ? faceIndex.flatHead[faceIndex.vertexSlot[b]] : -1};
  for (int32_t node : heads)
    for (; node >= 0; node = faceIndex.nodes[node].next) {
      int32_t face = faceIndex.nodes[node].face;
      if (face < best && holdsEdge(faces[face], a, b)) best = face;
    }
  return best == INT32_MAX ? -1 : best;
}

// Swaps the first two indices when the face's normal (from the current
// positions) does not point the way of n.
void orientLike(const Vec3* vertexPositions, Face& f, __m128 n) {
  const float* positions = reinterpret_cast<const float*>(vertexPositions);
  __m128 a = loadVec3(positions + (size_t)f.a * 3);
  __m128 b = loadVec3(positions + (size_t)f.b * 3);
  __m128 c = loadVec3(positions + (size_t)f.c * 3);
  __m128 normal = unitOrZero(cross4(_mm_sub_ps(b, a), _mm_sub_ps(c, b)));
  if (!(_mm_cvtss_f32(dot4(normal, n)) > 0.0f)) {
    int32_t t = f.a;
    f.a = f.b;
    f.b = t;
  }
}

inline int32_t thirdVertex(const Face& f, int32_t a, int32_t b) {
  if (f.a != a && f.a != b) return f.a;
  if (f.b != a && f.b != b) return f.b;
  return f.c;
}

}  // namespace

void removeCracks(MeshStore& mesh) {
  announceProgress("Remove cracks ..");
  scratch.count = 0;
  scratch.failed = false;
  edgeMidpoint = takeScratch<int32_t>((size_t)mesh.edgeCount);
  progressTotal((uint64_t)(mesh.edgeCount > 0 ? mesh.edgeCount : 0));
  if (!edgeMidpoint || !buildVertexGrid(mesh)) {
    releaseScratch();
    clearProgress();
    return;
  }
  source = {mesh.vertexPositions, mesh.edgeList, mesh.edgeCount};
  if (mesh.edgeCount >= workerEdgeThreshold)
    runOnWorkers(findMidpoints, workerCount);
  else
    findMidpoints(-1);

  int32_t splitRoom = 0;
  for (int32_t e = 0; e < mesh.edgeCount; ++e) splitRoom += edgeMidpoint[e] >= 0;
  if (splitRoom == 0 || progressStopRequested()) {
    releaseScratch();
    clearProgress();
    return;
  }
  size_t faceBytes = ((size_t)mesh.faceCount + splitRoom + 100) * sizeof(Face);
  Face* faces = static_cast<Face*>(allocateMeshArray(faceBytes));
  if (!faces || !buildFaceIndex(mesh)) {
    if (faces) pageFree(faces, faceBytes);
    releaseScratch();
    clearProgress();
    return;
  }
  std::memcpy(faces, mesh.faceVertices, (size_t)mesh.faceCount * sizeof(Face));

  int32_t added = 0;
  const float* normals = reinterpret_cast<const float*>(mesh.faceNormals);
  for (int32_t s = 0; s < faceIndex.splitCount; ++s) {
    const Edge& edge = mesh.edgeList[faceIndex.splitEdge[s]];
    int32_t a = edge.lower, b = edge.higher;
    int32_t m = edgeMidpoint[faceIndex.splitEdge[s]];
    // Repeated records share the lists of the first of them.
    int32_t lists = findSplitEdge(faceIndex.splitKey[s]);
    int32_t face = firstFaceWithEdge(faces, lists, a, b);
    if (face < 0) continue;
    int32_t t = thirdVertex(faces[face], a, b);
    __m128 n = loadVec3(normals + (size_t)face * 3);
    Face kept = {m, t, a};
    Face split = {m, t, b};
    orientLike(mesh.vertexPositions, kept, n);
    orientLike(mesh.vertexPositions, split, n);
    faces[face] = kept;
    faces[mesh.faceCount + added++] = split;
    indexChangedFace(kept, face);
  }
  releaseScratch();
  if (added == 0) {
    pageFree(faces, faceBytes);
  } else {
    installGeometry(mesh, mesh.vertexPositions, mesh.vertexPositionsCapacity, faces, faceBytes);
    mesh.faceCount += added;
  }
  clearProgress();
}
