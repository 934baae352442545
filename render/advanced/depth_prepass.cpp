// The depth pre-passes of modes 17, 18, 22 (the nearest depth per pixel) and
// 19 (the four nearest depths per pixel, sorted): every face in order,
// without culling and without a region, before the shading workers start.
// The frame thread hands the pass to four workers by bands of rows, each
// walking every face with the corner points of its run of vertex corners
// (render/vertex_corners.h). Spans skip row 0 and rows from viewHeight on; a
// span is clipped to columns 0 .. viewWidth - 1, the depth at column 0
// advanced by dz * (-xa) for a span entering from the left (the last column
// is written for every span). Each span asks the cache for the next row's
// depth lines under it, where the walk goes next (prefetchRowBelow,
// phong_walk.h).
#include "mesh/mesh_store.h"
#include "render/advanced/depth_walk.h"
#include "render/advanced/phong.h"
#include "render/frame_stages.h"
#include "render/screen.h"
#include "render/vertex_corners.h"

namespace {

// Orders and clips a pre-pass span; false when nothing of it is inside.
inline bool clipDepthSpan(int32_t width, int32_t& xa, float& za, int32_t& xb, float& zb, float* dz) {
  if (xa == xb) return false;
  if (xa > xb) {
    const int32_t t = xa;
    xa = xb, xb = t;
    const float u = za;
    za = zb, zb = u;
  }
  if (xa >= width || xb <= 0) return false;
  *dz = (zb - za) / (float)(xb - xa);
  if (xa < 1) {
    za = za + *dz * (float)(-xa);
    xa = 0;
  }
  if (xb > width) xb = width;
  return true;
}

// Inserts z into four sorted layers before the first one it is strictly
// nearer than (a depth equal to a layer goes after it); the farthest layer
// drops out. The layers being sorted, the lanes with z < Lk are k .. 3 for
// the first such k: lane k takes z, the lanes after it the layer before them.
inline void insertLayer(float* layers, float z) {
  const __m128 stored = _mm_load_ps(layers), depth = _mm_set1_ps(z);
  const __m128 nearer = _mm_cmplt_ps(depth, stored);
  const __m128 shifted = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(stored), 4));  // 0, L0, L1, L2
  const __m128 after = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(nearer), 4));    // lanes past k
  const __m128 moved = _mm_or_ps(_mm_and_ps(after, shifted), _mm_andnot_ps(after, depth));
  _mm_store_ps(layers, _mm_or_ps(_mm_and_ps(nearer, moved), _mm_andnot_ps(nearer, stored)));
}

}  // namespace

namespace {

void depthOnlyRows(const ScreenPoint corners[3], __m128 depths, int32_t width, int32_t startRow, int32_t stopRow) {
  float* depth = reinterpret_cast<float*>(screen.depthBuffer);
  walkDepthTriangle(corners, depths, startRow, stopRow, [&](int32_t y, int32_t xa, float za, int32_t xb, float zb) {
    float dz;
    if (!clipDepthSpan(width, xa, za, xb, zb, &dz)) return;
    float* row = depth + (size_t)y * width;
    prefetchRowBelow(y, stopRow, row, 4, xa, xb);
    float z = za;
    for (int32_t x = xa; x < xb; ++x, z += dz)
      if (z < row[x]) row[x] = z;
  });
}

void layerDepthRows(const ScreenPoint corners[3], __m128 depths, int32_t width, int32_t startRow, int32_t stopRow) {
  float* depth = reinterpret_cast<float*>(screen.depthBuffer);
  walkDepthTriangle(corners, depths, startRow, stopRow, [&](int32_t y, int32_t xa, float za, int32_t xb, float zb) {
    float dz;
    if (!clipDepthSpan(width, xa, za, xb, zb, &dz)) return;
    float* row = depth + (size_t)y * width * 4;
    prefetchRowBelow(y, stopRow, row, 16, xa, xb);
    float z = za;
    for (int32_t x = xa; x < xb; ++x, z += dz) insertLayer(row + 4 * (size_t)x, z);
  });
}

constexpr int prePassBands = 4;

// Worker i: every face, in order, into its band of rows. A pixel's result
// depends only on the fragments it receives, in face order, so the bands
// together give the picture of one pass over the whole viewport.
void prePassBand(const FrameInput& input, int workerIndex) {
  const MeshStore mesh = input.mesh;
  const int32_t width = screen.viewWidth, height = screen.viewHeight;
  const int32_t startRow = bandRow(height, workerIndex, prePassBands);
  const int32_t stopRow = bandRow(height, workerIndex + 1, prePassBands);
  auto rows = input.settings.mode == 19 ? layerDepthRows : depthOnlyRows;
  forEachFaceDepthCorners(mesh, workerIndex, [&](int32_t, const ScreenPoint corners[3], __m128 depths) {
    rows(corners, depths, width, startRow, stopRow);
  });
}

}  // namespace

void drawDepthOnlyTriangle(const ScreenPoint corners[3], __m128 depths, int32_t width, int32_t height) {
  depthOnlyRows(corners, depths, width, 0, height);
}

void drawLayerDepthTriangle(const ScreenPoint corners[3], __m128 depths, int32_t width, int32_t height) {
  layerDepthRows(corners, depths, width, 0, height);
}

void drawDepthPrePass(const FrameInput& input) { runFrameJob(prePassBand, input, prePassBands);
}
