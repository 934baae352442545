// Visibility renders: for each view the positions are rotated as the frame
// rotates the mesh, mapped to a 1000 x 1000 grid by p * 490 + 500 (x and y
// rounded to nearest, ties to even, and saturated to 16 bits; z kept as a
// float) and every face is drawn, both sides, with the float-depth flat
// rasterizer, its index as the colour, into a private id and depth grid.
//
// A face is seen in a view when it holds some cell, or when nothing lies in
// front of its centroid: at the cell nearest the mean of its three grid
// corners the stored depth is no smaller than the mean of its three corner
// depths less 2 depth units (an empty cell holds the far clear depth). The
// second test is for the faces the grid cannot show: a thin or sub-pixel
// face on the outer surface covers no cell centre, but the faces around it
// lie at its depth, so it counts as seen; a small face inside a closed shell
// has the shell in front of it and still goes. Faces are kept when they are
// seen in some view. The tolerance keeps an inner face that lies less than 2
// depth units (2/490 of the fitted half-size) behind the surface in front of
// it, and both of two faces on the same corners.
//
// The seen set is a union over the views, so the views are shared out one
// at a time, through an atomic counter, among as many workers as the machine
// has processors; each worker has its own grids, flags and converted corners,
// and the flags are joined after the workers end. Views that occur twice in a
// list are rendered once (their pictures are the same).
//
// The grids are filled with the clear values once. After a view only the
// rectangle spanned by the corners (clamped to the grid) can have been drawn,
// and only cells whose id is not -1 were written, so the scan of the ids
// resets just those cells for the next view: the per-view cost follows the
// faces and the area they cover, not the grid. Faces whose three corners
// share one grid row or one grid column draw nothing and are not drawn.
#include "render/visibility_pass.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "core/progress.h"
#include "platform/platform.h"
#include "render/draw_flat_triangle_float_z.h"
#include "render/raster_common.h"
#include "render/transform.h"

namespace {

constexpr int32_t gridSize = 1000;
constexpr size_t gridCells = (size_t)gridSize * gridSize;
constexpr float gridScale = 490.0f;
constexpr float gridOffset = 500.0f;
constexpr float clearDepth = 6000.1f;
constexpr float centroidTolerance = 2.0f;  // depth units
constexpr int32_t maxWorkers = 64;

size_t roundUp64(size_t bytes) { return (bytes + 63) & ~(size_t)63; }

// One worker's storage, carved from the pass's single block.
struct WorkerArrays {
  float* depth;
  int32_t* ids;
  uint8_t* seen;         // faceCount flags
  Vec3* rotated;         // vertexCount records (+16 bytes)
  ScreenPoint* corners;  // vertexCount grid positions
  float* cornerDepths;   // vertexCount grid depths
};

struct Pass {
  const MeshStore* mesh;
  const Vec3* positions;
  const ViewAngles* views;
  int32_t viewTotal;
  std::atomic<int32_t> nextView;
};

struct WorkerStart {
  Pass* pass;
  WorkerArrays arrays;
};

size_t workerBytes(const MeshStore& mesh) {
  return roundUp64(gridCells * sizeof(float)) + roundUp64(gridCells * sizeof(int32_t)) +
         roundUp64((size_t)mesh.faceCount + 16) + roundUp64((size_t)mesh.vertexCount * sizeof(Vec3) + 16) +
         roundUp64((size_t)mesh.vertexCount * sizeof(ScreenPoint) + 16) + roundUp64((size_t)mesh.vertexCount * sizeof(float) + 16);
}

WorkerArrays carve(const MeshStore& mesh, uint8_t* block) {
  WorkerArrays a;
  a.depth = reinterpret_cast<float*>(block);
  block += roundUp64(gridCells * sizeof(float));
  a.ids = reinterpret_cast<int32_t*>(block);
  block += roundUp64(gridCells * sizeof(int32_t));
  a.seen = block;
  block += roundUp64((size_t)mesh.faceCount + 16);
  a.rotated = reinterpret_cast<Vec3*>(block);
  block += roundUp64((size_t)mesh.vertexCount * sizeof(Vec3) + 16);
  a.corners = reinterpret_cast<ScreenPoint*>(block);
  block += roundUp64((size_t)mesh.vertexCount * sizeof(ScreenPoint) + 16);
  a.cornerDepths = reinterpret_cast<float*>(block);
  return a;
}

// Rotates and maps the positions; returns the clamped rectangle of the
// corners (inclusive), empty when x1 < x0 or y1 < y0.
void mapCorners(const Pass& pass, const ViewAngles& view, const WorkerArrays& a, int32_t* x0, int32_t* y0,
                int32_t* x1, int32_t* y1) {
  const MeshStore& mesh = *pass.mesh;
  alignas(16) float matrix[9];
  buildRotationMatrix(view.x, view.y, view.z, matrix);
  int32_t minX = 32767, minY = 32767, maxX = -32768, maxY = -32768;
  // In blocks, so a stop request is seen between them (the view is then
  // dropped by the caller).
  constexpr int32_t block = 16384;
  for (int32_t v = 0; v < mesh.vertexCount; ++v) {
    if (v % block == 0) {
      if (progressStopRequested()) break;
      transformPoints(pass.positions + v, a.rotated + v, std::min(block, mesh.vertexCount - v), matrix);
    }
    const Vec3& r = a.rotated[v];
    const ScreenPoint p = packScreenPoint(r.x * gridScale + gridOffset, r.y * gridScale + gridOffset);
    a.corners[v] = p;
    a.cornerDepths[v] = r.z * gridScale + gridOffset;
    const int32_t x = screenX(p), y = screenY(p);
    minX = x < minX ? x : minX;
    maxX = x > maxX ? x : maxX;
    minY = y < minY ? y : minY;
    maxY = y > maxY ? y : maxY;
  }
  *x0 = minX < 0 ? 0 : minX;
  *y0 = minY < 0 ? 0 : minY;
  *x1 = maxX > gridSize - 1 ? gridSize - 1 : maxX;
  *y1 = maxY > gridSize - 1 ? gridSize - 1 : maxY;
}

// Flags the faces found in the rectangle and puts the clear values back
// into the cells that were drawn, four cells at a time.
void collectAndReset(const MeshStore& mesh, const WorkerArrays& a, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const uint32_t faces = (uint32_t)mesh.faceCount;
  const __m128i none = _mm_set1_epi32(-1);
  const __m128 far = _mm_set1_ps(clearDepth);
  for (int32_t y = y0; y <= y1; ++y) {
    int32_t* ids = a.ids + (size_t)y * gridSize;
    float* depth = a.depth + (size_t)y * gridSize;
    int32_t last = -1;
    int32_t x = x0;
    for (; x + 4 <= x1 + 1; x += 4) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + x));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(four, none)) == 0xFFFF) continue;
      for (int j = 0; j < 4; ++j) {
        const int32_t id = ids[x + j];
        if (id != last && (uint32_t)id < faces) a.seen[id] = 1;
        last = id;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(ids + x), none);
      _mm_storeu_ps(depth + x, far);  // cells still -1 hold it already
    }
    for (; x <= x1; ++x) {
      const int32_t id = ids[x];
      if (id == -1) continue;
      if ((uint32_t)id < faces) a.seen[id] = 1;
      ids[x] = -1;
      depth[x] = clearDepth;
    }
  }
}

// The faces not seen yet that have nothing in front of their centroid (see
// the head of the file).
void judgeUnseenAtCentroids(const MeshStore& mesh, const WorkerArrays& a) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (a.seen[f]) continue;
    const Face& face = mesh.faceVertices[f];
    const ScreenPoint p0 = a.corners[face.a], p1 = a.corners[face.b], p2 = a.corners[face.c];
    const float sx = (float)(screenX(p0) + screenX(p1) + screenX(p2));
    const float sy = (float)(screenY(p0) + screenY(p1) + screenY(p2));
    const int32_t x = _mm_cvtss_si32(_mm_set_ss(sx / 3.0f)), y = _mm_cvtss_si32(_mm_set_ss(sy / 3.0f));
    if (x < 0 || x >= gridSize || y < 0 || y >= gridSize) continue;
    const float depth = (a.cornerDepths[face.a] + a.cornerDepths[face.b] + a.cornerDepths[face.c]) / 3.0f;
    if (a.depth[(size_t)y * gridSize + x] >= depth - centroidTolerance) a.seen[f] = 1;
  }
}

// Corners that share one row leave no row to fill; corners that share one
// column leave every span empty.
inline bool drawsNothing(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2) {
  const uint32_t rows = (p0 ^ p1) | (p0 ^ p2);
  return (rows & 0xFFFFu) == 0 || (rows >> 16) == 0;
}

void renderViews(WorkerStart* start) {
  Pass& pass = *start->pass;
  const MeshStore& mesh = *pass.mesh;
  const WorkerArrays& a = start->arrays;
  std::memset(a.ids, 0xFF, gridCells * sizeof(int32_t));
  for (size_t i = 0; i < gridCells; ++i) a.depth[i] = clearDepth;
  uint32_t* target = reinterpret_cast<uint32_t*>(a.ids);
  for (;;) {
    const int32_t v = pass.nextView.fetch_add(1, std::memory_order_relaxed);
    if (v >= pass.viewTotal) return;
    int32_t x0, y0, x1, y1;
    mapCorners(pass, pass.views[v], a, &x0, &y0, &x1, &y1);
    for (int32_t f = 0; f < mesh.faceCount; ++f) {
      if ((f & 16383) == 16383 && progressStopRequested()) return;
      const Face& face = mesh.faceVertices[f];
      if (drawsNothing(a.corners[face.a], a.corners[face.b], a.corners[face.c])) continue;
      drawFlatTriangleFloatZ(a.corners[face.a], a.corners[face.b], a.corners[face.c], a.cornerDepths[face.a],
                             a.cornerDepths[face.b], a.cornerDepths[face.c], (uint32_t)f, gridSize, gridSize, target,
                             a.depth);
    }
    judgeUnseenAtCentroids(mesh, a);
    collectAndReset(mesh, a, x0, y0, x1, y1);
    if (progressAdvance(1)) return;
  }
}

void workerEntry(void* argument) { renderViews(static_cast<WorkerStart*>(argument)); }

int32_t chooseWorkerCount(int32_t asked, int32_t viewTotal) {
  int32_t n = asked > 0 ? asked : platformProcessorCount();
  if (n > maxWorkers) n = maxWorkers;
  if (n > viewTotal) n = viewTotal;
  return n < 1 ? 1 : n;
}

// The views in order with repeats dropped.
std::vector<ViewAngles> distinctViews(const ViewAngles* views, int32_t viewTotal) {
  std::vector<ViewAngles> out;
  for (int32_t i = 0; i < viewTotal; ++i) {
    bool repeat = false;
    for (const ViewAngles& o : out)
      if (o.z == views[i].z && o.y == views[i].y && o.x == views[i].x) repeat = true;
    if (!repeat) out.push_back(views[i]);
  }
  return out;
}

}  // namespace

bool keepVisibleFaces(MeshStore& mesh, const Vec3* positions, const ViewAngles* views, int32_t viewTotal,
                      size_t spareBytes, int32_t asked) {
  const std::vector<ViewAngles> distinct = distinctViews(views, viewTotal);
  const int32_t workers = chooseWorkerCount(asked, (int32_t)distinct.size());
  const size_t perWorker = workerBytes(mesh);
  const size_t blockBytes = perWorker * (size_t)workers;
  uint8_t* block = static_cast<uint8_t*>(allocateMeshArray(blockBytes));
  if (!block) return false;

  Pass pass{&mesh, positions, distinct.data(), (int32_t)distinct.size(), {0}};
  WorkerStart starts[maxWorkers];
  uintptr_t handles[maxWorkers] = {};
  for (int32_t w = 0; w < workers; ++w) starts[w] = {&pass, carve(mesh, block + perWorker * (size_t)w)};
  // The amount is named before any worker can count a view off it (naming
  // it starts the count at 0). Worker 0 runs on the calling thread; a worker
  // that cannot be started leaves its views to the others.
  progressTotal((uint64_t)distinct.size());
  for (int32_t w = 1; w < workers; ++w) handles[w] = platformStartThread(workerEntry, &starts[w], -1);
  renderViews(&starts[0]);
  for (int32_t w = 1; w < workers; ++w)
    if (handles[w] != 0) platformJoinThread(handles[w]);
  if (progressStopRequested()) {  // the views are not all seen: nothing goes
    pageFree(block, blockBytes);
    return false;
  }

  uint8_t* seen = starts[0].arrays.seen;
  for (int32_t w = 1; w < workers; ++w) {
    const uint8_t* other = starts[w].arrays.seen;
    for (int32_t f = 0; f < mesh.faceCount; ++f) seen[f] |= other[f];
  }
  int32_t kept = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f) kept += seen[f];
  const size_t faceBytes = (size_t)kept * sizeof(Face) + spareBytes;
  Face* faces = static_cast<Face*>(allocateMeshArray(faceBytes));
  if (!faces) {
    pageFree(block, blockBytes);
    return false;
  }
  int32_t k = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f)
    if (seen[f]) faces[k++] = mesh.faceVertices[f];
  pageFree(block, blockBytes);
  installGeometry(mesh, mesh.vertexPositions, mesh.vertexPositionsCapacity, faces, faceBytes);
  mesh.faceCount = kept;
  return true;
}
