// Mode 20 "Depth peeling transparency": every fragment of every pixel is
// shaded, weighted by its place k in the pixel's near-to-far list of
// fragment depths, (10 - k) * 0.1, the first ten places only.
//
// Per frame (frame thread): layerCountBuffer cleared, every face counted into
// it (byte counts saturating at 255; row 0 never counted; four workers by
// bands of rows), the counts summed,
// peelLists.buffer allocated with one float per counted fragment and filled with
// the far depth, and each pixel's list start written to auxDepthBuffer as a
// cell index (noList where the count is 0). Then four workers, one per
// quadrant, insert every face's depths into their pixels' lists (an
// insertion sort that drops the farthest entry of a full list) and shade
// every face with drawPeelSpan (lit pixelLanes at a time, glass_spans.h).
// Every pass takes the corner points from the worker's run of vertex
// corners (render/vertex_corners.h).
// Both ask the cache for the next row's counts and list starts under each
// span (and the shading for its picture row), where the walk goes next.
// The block behind peelLists.buffer is kept from frame to frame while it holds the
// frame's cells and is not four times larger than they need (fresh pages
// cost the kernel's clearing every frame); it is made with an eighth to
// spare, so a turning mesh does not remake it, and released when another
// mode is drawn. When it cannot be had, "Memory fail." is shown and that
// frame draws nothing; the next frame tries again.
#include <cstring>

#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "render/advanced/depth_walk.h"
#include "render/advanced/glass_spans.h"
#include "render/advanced/phong.h"
#include "render/advanced/phong_lighting.h"
#include "render/frame_stages.h"
#include "render/screen.h"
#include "render/vertex_corners.h"

PeelLists peelLists;

namespace {

constexpr uint32_t noList = 0xFFFFFFFFu;

float* peelBlock = nullptr;  // kept across frames
size_t peelBlockCells = 0;

// The kept block when it fits `cells`, otherwise a new one; false (and no
// block) when the memory cannot be had.
bool holdPeelBlock(size_t cells) {
  if (peelBlock && cells <= peelBlockCells && cells >= peelBlockCells / 4) return true;
  releaseDepthPeeling();
  const size_t want = cells + cells / 8;
  peelBlock = (float*)pageAlloc(want * 4 + 16);
  if (!peelBlock) return false;
  peelBlockCells = want;
  return true;
}

// Adds 1, saturating at 255, to count[xa .. xb - 1], sixteen bytes at a time.
inline void countRun(uint8_t* count, int32_t xa, int32_t xb) {
  const __m128i one = _mm_set1_epi8(1);
  int32_t x = xa;
  for (; x + 16 <= xb; x += 16) {
    __m128i* p = (__m128i*)(count + x);
    _mm_storeu_si128(p, _mm_adds_epu8(_mm_loadu_si128(p), one));
  }
  for (; x < xb; ++x) count[x] = (uint8_t)(count[x] == 255 ? 255 : count[x] + 1);
}

uint64_t sumCounts(size_t pixels) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16)
    sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_loadu_si128((const __m128i*)(screen.layerCountBuffer + i)), zero));
  uint64_t total = (uint64_t)_mm_cvtsi128_si64(sum) + (uint64_t)_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum));
  for (; i < pixels; ++i) total += screen.layerCountBuffer[i];
  return total;
}

}  // namespace

namespace {

void countLayerRows(const ScreenPoint corners[3], int32_t startRow, int32_t stopRow) {
  const int32_t width = screen.viewWidth;
  walkDepthTriangle(corners, _mm_setzero_ps(), startRow, stopRow, [&](int32_t y, int32_t xa, float, int32_t xb, float) {
    if (xa == xb) return;
    if (xa > xb) {
      const int32_t t = xa;
      xa = xb, xb = t;
    }
    if (xa >= width || xb <= 0) return;
    if (xa < 1) xa = 0;
    if (xb > width) xb = width;
    countRun(screen.layerCountBuffer + (size_t)y * width, xa, xb);
  });
}

constexpr int countBands = 4;

// Worker i counts every face into its band of rows.
void countBand(const FrameInput& input, int workerIndex) {
  const MeshStore mesh = input.mesh;
  const int32_t startRow = bandRow(screen.viewHeight, workerIndex, countBands);
  const int32_t stopRow = bandRow(screen.viewHeight, workerIndex + 1, countBands);
  forEachFaceDepthCorners(mesh, workerIndex, [&](int32_t, const ScreenPoint corners[3], __m128) {
    countLayerRows(corners, startRow, stopRow);
  });
}

}  // namespace

void insertPeelDepthTriangle(const ScreenPoint corners[3], __m128 depths, const ScreenRegion& region) {
  DepthCorner c[3];
  sortDepthCorners(corners, depths, c);
  if (allNegative(c)) return;
  if (!triangleMeetsRegion(c[0].point, c[1].point, c[2].point, region)) return;
  const int32_t width = screen.viewWidth;
  walkSortedDepthTriangle(c, region.yStart, region.yEnd, [&](int32_t y, int32_t xa, float za, int32_t xb, float zb) {
    if (y < region.yStart || y >= region.yEnd) return;
    if (xa == xb) return;
    if (xa > xb) {
      const int32_t t = xa;
      xa = xb, xb = t;
      const float u = za;
      za = zb, zb = u;
    }
    if (xa >= region.xEnd || xb <= region.xStart) return;
    const float dz = (zb - za) / (float)(xb - xa);
    if (xa < region.xStart) {
      za = za + dz * (float)(region.xStart - xa);
      xa = region.xStart;
    }
    if (xb > region.xEnd) xb = region.xEnd;
    const size_t row = (size_t)y * width;
    prefetchRowBelow(y, region.yEnd, screen.layerCountBuffer + row, sizeof *screen.layerCountBuffer, xa, xb);
    prefetchRowBelow(y, region.yEnd, screen.auxDepthBuffer + row, sizeof *screen.auxDepthBuffer, xa, xb);
    float z = za;
    for (int32_t x = xa; x < xb; ++x, z += dz) {
      const uint32_t n = screen.layerCountBuffer[row + x];
      if (n == 0) continue;
      float* list = peelLists.buffer + screen.auxDepthBuffer[row + x];
      uint32_t k = 0;
      while (k < n && !(z < list[k])) ++k;
      if (k == n) continue;
      for (uint32_t j = n - 1; j > k; --j) list[j] = list[j - 1];
      list[k] = z;
    }
  });
}

void drawPeelSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                  const void* context) {
  if (y <= 0) return;
  PhongSpan s;
  if (!clipPhongSpan(y, a, b, region, &s)) return;
  const size_t row = (size_t)y * screen.viewWidth;
  uint32_t* frame = screen.frameBuffer + row;
  prefetchNextRow(y, s, region, screen.auxDepthBuffer + row, sizeof *screen.auxDepthBuffer, frame);
  prefetchRowBelow(y, region.yEnd, screen.layerCountBuffer + row, sizeof *screen.layerCountBuffer, s.x, s.end);
  BatchLights local;
  const BatchLights* lights = nullptr;
  PixelBatch batch;
  for (int32_t x = s.x; x < s.end; ++x, stepPhongSpan(s)) {
    const uint32_t count = screen.layerCountBuffer[row + x];
    const uint32_t start = screen.auxDepthBuffer[row + x];
    if (count == 0 || start == noList) continue;
    const float* list = peelLists.buffer + start;
    const float z = _mm_cvtss_f32(s.values);
    // The fragment's place: the first entry within the tolerance, or the end
    // of a short list; past the tenth place it is not drawn.
    uint32_t k = 0;
    while (!(z - frontTolerance < list[k] && list[k] <= z + frontTolerance)) {
      if (++k == 10 || k == count) break;
    }
    if (k == 10) continue;
    batch.add(x, s, k == 0 ? -1 : 0, (float)(10 - (int)k) * 0.1f);
    if (batch.full()) {
      if (!lights) lights = &spanLights(context, &local);
      lightTexturedGlassBatch(batch, *lights, frame);
    }
  }
  if (batch.count) {
    if (!lights) lights = &spanLights(context, &local);
    lightTexturedGlassBatch(batch, *lights, frame);
  }
}

void peelRegion(const FrameInput& input, int workerIndex) {
  const MeshStore mesh = input.mesh;
  const ScreenRegion region = quadrantRegion(workerIndex);
  forEachFaceDepthCorners(mesh, workerIndex, [&](int32_t, const ScreenPoint corners[3], __m128 depths) {
    insertPeelDepthTriangle(corners, depths, region);
  });
  BatchLights lights;
  loadBatchLights(&lights);
  const LitSpanContext context{&lights, 0};
  forEachFaceDepthCorners(mesh, workerIndex, [&](int32_t f, const ScreenPoint corners[3], __m128) {
    if (!triangleMeetsRegion(corners[0], corners[1], corners[2], region)) return;
    const Face& face = mesh.faceVertices[f];
    const int32_t v[3] = {face.a, face.b, face.c};
    PhongCorner c[3];
    for (int i = 0; i < 3; ++i) {
      const uint32_t uv = mesh.vertexTexCoords[v[i]];
      c[i].point = corners[i];
      c[i].normal = loadVec3(&mesh.viewVertexNormals[v[i]].x);
      c[i].values = _mm_setr_ps(mesh.viewVertexPositions[v[i]].z, (float)(uv & 0xFFFF), (float)(uv >> 16), 0.0f);
    }
    drawTexturedPhongTriangle(c[0], c[1], c[2], region, drawPeelSpan, &context);
  });
}

void prepareDepthPeeling(const FrameInput& input) {
  const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
  peelLists.buffer = nullptr;
  peelLists.cellCount = 0;
  std::memset(screen.layerCountBuffer, 0, pixels);
  runFrameJob(countBand, input, countBands);
  const uint64_t total = sumCounts(pixels);
  if (total == 0) return;
  if (!holdPeelBlock((size_t)total)) {
    platformMessageBox("Memory fail.");
    return;
  }
  peelLists.buffer = peelBlock;
  peelLists.cellCount = (size_t)total;
  fillWords(peelLists.buffer, peelLists.cellCount, farDepthFloatBits);
  uint32_t position = 0;
  for (size_t p = 0; p < pixels; ++p) {
    const uint32_t n = screen.layerCountBuffer[p];
    screen.auxDepthBuffer[p] = n ? position : noList;
    position += n;
  }
}

void drawDepthPeeling(const FrameInput& input) {
  if (peelLists.buffer) runFrameJob(peelRegion, input, 4);
}

void finishDepthPeeling() {
  peelLists.buffer = nullptr;
  peelLists.cellCount = 0;
}

void releaseDepthPeeling() {
  if (peelBlock) pageFree(peelBlock, peelBlockCells * 4 + 16);
  peelBlock = nullptr;
  peelBlockCells = 0;
}
