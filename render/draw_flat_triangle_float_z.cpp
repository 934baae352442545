// Flat shading with a float depth buffer: the shared triangle walk with the
// depth carried as single-precision floats.
//
// Fixed point: edge x in 8 fraction bits (value * 256), steps (dx * 256) / dy
// as exact truncating quotients. Depths: an edge's step is
// (z_end - z_start) / dy formed at extended precision and stored as a float;
// the edge depths advance by one float addition per row. In a span the
// pixel k (from the clipped left end) has the depth za + k * dz, dz being
// (zb - za) / (xb - xa); a pixel takes the value when its depth is smaller
// than the stored float, and the depth is stored with it.
//
// The rows of the caller's band (rows 0 .. height - 1 for the whole target)
// and columns 0 .. width - 1 of the target are drawn (rows above the band
// only advance the edges, one single step per row). A triangle whose three
// corners all have a negative x, or all a negative y, is rejected. Spans go
// through the shared span skeleton (render/span_walk.h), four pixels at a
// time (four depths against four stored floats, the passing lanes written by
// a masked select), the last one to three pixels as a group limited to them
// or singly; every pixel gets the same depth as in the one-pixel rule,
// whatever the grouping. Nothing is kept between calls, so calls on
// different images can run concurrently.
#include "render/draw_flat_triangle_float_z.h"

#include <immintrin.h>

#include "render/span_walk.h"
#include "render/triangle_walk.h"

namespace {

struct FloatZCorner {
  ScreenPoint point;
  float depth;
};

// x in 8 fraction bits and the float depth. Float sums do not regroup, so
// the edge reaches a row k rows down by k single steps.
struct FloatZEdge {
  int32_t x, xStep;
  float depth, depthStep;

  void stepRow() {
    x = wrapAdd(x, xStep);
    depth = depth + depthStep;
  }
  void advance(int32_t k) {
    for (; k > 0; --k) stepRow();
  }
};

FloatZEdge makeEdge(const FloatZCorner& from, const FloatZCorner& to) {
  FloatZEdge e;
  e.x = screenX(from.point) * 256;
  e.depth = from.depth;
  e.xStep = 0;
  e.depthStep = 0.0f;
  const int32_t dy = difference16(screenY(from.point), screenY(to.point));
  if (dy != 0) {
    e.xStep = difference16(screenX(from.point), screenX(to.point)) * 256 / dy;
    e.depthStep = (float)(((long double)to.depth - (long double)from.depth) / (long double)dy);
  }
  return e;
}

// One span of flat colour over float depths: pixel k from the clipped left
// end has the depth za + k * dz, in the groups and singly alike.
struct FloatZSpanKernel {
  static constexpr bool alignedGroups = false;
  static constexpr bool enterAtZero = false;

  float za, zb, dz;
  uint32_t value;
  uint32_t* target;
  float* depth;
  uint32_t* cell;
  float* stored;
  int32_t k;
  __m128 zaV, dzV, kV;
  __m128i valueV;

  void setEnds(bool swapped, int32_t w) {
    if (swapped) {
      float t = za;
      za = zb;
      zb = t;
    }
    dz = (zb - za) / (float)w;
  }
  void enter(int32_t skipped) { za = za + (float)skipped * dz; }
  void start(size_t offset) {
    cell = target + offset;
    stored = depth + offset;
    k = 0;
  }
  bool aligned() const { return true; }
  void pixel() {
    const float z = za + (float)k * dz;
    if (z < stored[k]) {
      cell[k] = value;
      stored[k] = z;
    }
    ++k;
  }
  void beginGroups() {
    zaV = _mm_set1_ps(za), dzV = _mm_set1_ps(dz);
    valueV = _mm_set1_epi32((int32_t)value);
    kV = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
  }
  void group(__m128i within) {
    const __m128 z = _mm_add_ps(zaV, _mm_mul_ps(kV, dzV));
    const __m128 old = _mm_loadu_ps(stored + k);
    const __m128 nearer = _mm_and_ps(_mm_cmplt_ps(z, old), _mm_castsi128_ps(within));
    if (_mm_movemask_ps(nearer) != 0) {
      const __m128i mask = _mm_castps_si128(nearer);
      const __m128i oldValues = _mm_loadu_si128((const __m128i*)(cell + k));
      _mm_storeu_si128((__m128i*)(cell + k),
                       _mm_or_si128(_mm_and_si128(mask, valueV), _mm_andnot_si128(mask, oldValues)));
      _mm_storeu_ps(stored + k, _mm_or_ps(_mm_and_ps(nearer, z), _mm_andnot_ps(nearer, old)));
    }
    kV = _mm_add_ps(kV, _mm_set1_ps(4.0f));
    k += 4;
  }
  void endGroups() {}
};

}  // namespace

void drawFlatSpanFloatZ(float leftDepth, float rightDepth, int32_t leftX, int32_t rightX, int32_t y,
                        uint32_t value, int32_t width, int32_t height, uint32_t* target, float* depth) {
  FloatZSpanKernel kernel;
  kernel.za = leftDepth, kernel.zb = rightDepth;
  kernel.value = value;
  kernel.target = target, kernel.depth = depth;
  walkSpan(leftX, rightX, y, 0, height, width, kernel);
}

void drawFlatTriangleFloatZ(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, float z0, float z1, float z2,
                            uint32_t value, int32_t width, int32_t height, uint32_t* target, float* depth,
                            int32_t yStart, int32_t yEnd) {
  if (screenX(p0) < 0 && screenX(p1) < 0 && screenX(p2) < 0) return;
  if (screenY(p0) < 0 && screenY(p1) < 0 && screenY(p2) < 0) return;
  if (yStart < 0) yStart = 0;
  if (yEnd > height) yEnd = height;
  walkTriangle(FloatZCorner{p0, z0}, FloatZCorner{p1, z1}, FloatZCorner{p2, z2}, yStart, yEnd, makeEdge,
               [=](int32_t y, const FloatZEdge& l, const FloatZEdge& s) {
                 drawFlatSpanFloatZ(l.depth, s.depth, l.x >> 8, s.x >> 8, y, value, width, height, target, depth);
               });
}
