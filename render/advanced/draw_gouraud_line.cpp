// The Gouraud-shaded line of mode 9: the rows and runs of drawLine (no
// window test), drawn from the end with the smaller y (the first end of a
// horizontal line), rows top to bottom and each run left to right.
//
// Colour (four floats) and depth start at the starting end and advance by
// (other - start) / len per drawn pixel, len = max(|dx|, |dy|), using the
// approximate reciprocal of len. A pixel is written where its depth is less
// than the float depthBuffer cell; its channels are rounded to the nearest
// integer and saturated to 0..255 (the fourth becomes the top byte, 1).
// depthBuffer itself is not written. Runs outside the caller's LineRows
// advance colour and depth without writing.
#include <immintrin.h>

#include <cstdlib>
#include <cstring>

#include "render/advanced/draw_line.h"
#include "core/vecmath.h"
#include "render/screen.h"

namespace {

struct LineWalk {
  __m128 colour, colourStep;
  float depth, depthStep;
  uint32_t* frameRow;
  const float* depthRow;
};

inline uint32_t packColour(__m128 c) {
  __m128i v = _mm_cvtps_epi32(c);
  v = _mm_packs_epi32(v, v);
  v = _mm_packus_epi16(v, v);
  return (uint32_t)_mm_cvtsi128_si32(v);
}

// One run of a row: from min(xa, xb), |xb - xa| pixels or one when equal.
// A run outside the rows drawn only advances colour and depth.
void shadeRun(LineWalk& walk, int32_t xa, int32_t xb, bool drawn) {
  int32_t start = xa < xb ? xa : xb;
  int32_t count = xa < xb ? xb - xa : xa - xb;
  if (count == 0) count = 1;
  for (int32_t x = start; x < start + count; ++x) {
    if (drawn && walk.depth < walk.depthRow[x]) walk.frameRow[x] = packColour(walk.colour);
    walk.colour = _mm_add_ps(walk.colour, walk.colourStep);
    walk.depth += walk.depthStep;
  }
}

}  // namespace

void drawGouraudLine(const GouraudLineEnd& a, const GouraudLineEnd& b, LineRows rows) {
  const GouraudLineEnd& start = (a.y <= b.y) ? a : b;
  const GouraudLineEnd& other = (a.y <= b.y) ? b : a;
  int32_t dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  float len = (float)(dx > dy ? dx : dy);
  float inverse = len > 0.0f ? approxReciprocal1(len) : 0.0f;

  LineWalk walk;
  walk.colour = _mm_loadu_ps(start.colour);
  walk.colourStep = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(other.colour), walk.colour), _mm_set1_ps(inverse));
  walk.depth = start.depth;
  walk.depthStep = (other.depth - start.depth) * inverse;
  const float* depthCells = reinterpret_cast<const float*>(screen.depthBuffer);
  const ptrdiff_t pitch = screen.viewWidth;

  if (a.y == b.y) {
    walk.frameRow = screen.frameBuffer + a.y * pitch;
    walk.depthRow = depthCells + a.y * pitch;
    if (rows.holds(a.y)) shadeRun(walk, a.x, b.x, true);
    return;
  }
  int32_t step = ((other.x - start.x) * 65536) / (other.y - start.y + 1);
  int32_t x = start.x * 65536 + 0x7FFF;
  for (int32_t r = start.y, last = rows.lastUpTo(other.y); r <= last; ++r) {
    int32_t next = x + step;
    walk.frameRow = screen.frameBuffer + r * pitch;
    walk.depthRow = depthCells + r * pitch;
    shadeRun(walk, x >> 16, next >> 16, r >= rows.first);
    x = next;
  }
}
