// The edges and span helpers of the combined texture rasterizers (modes 4,
// 6, 7 and 8): the triangle walk carrying x, a depth and N further
// coordinates per edge.
//
// An edge starts at its first corner's values scaled to 8 fraction bits (the
// depth by 2^DepthBits); x and depth steps are the exact truncating quotients
// (delta * scale) / dy of the 16-bit differences, the coordinates' steps come
// from the mode's rule applied to the 32-bit differences of the (unsigned)
// corner values.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "render/raster_common.h"
#include "render/triangle_walk.h"
#include "core/vecmath.h"

template <int N>
struct CoordinateCorner {
  ScreenPoint point;
  int16_t depth;
  uint32_t value[N];  // unsigned, 0..65535 (colours 0..255)
};

// An edge of the walk: x, depth and the N coordinates, in that order.
template <int N>
using CoordinateEdge = FixedPointEdge<N + 2>;

// The texel coordinate pair packed as in vertexTexCoords: u (low), v (high).
inline uint32_t packedU(uint32_t uv) { return uv & 0xFFFF; }
inline uint32_t packedV(uint32_t uv) { return uv >> 16; }

// Coordinate step rules (per edge, dy != 0), over the differences padded
// with zeros to a multiple of four lanes.
template <int N>
constexpr int paddedLanes = (N + 3) / 4 * 4;

// delta * 255 * r rounded to nearest, r the approximate reciprocal of dy.
template <int N>
inline void stepsByApproxReciprocal(int32_t dy, const int32_t* delta, int32_t* step) {
  const __m128 r = approxReciprocal(_mm_set1_ps((float)dy));
  for (int i = 0; i < paddedLanes<N>; i += 4) {
    const __m128 d = _mm_cvtepi32_ps(_mm_load_si128((const __m128i*)(delta + i)));
    _mm_store_si128((__m128i*)(step + i), _mm_cvtps_epi32(_mm_mul_ps(_mm_mul_ps(d, _mm_set1_ps(255.0f)), r)));
  }
}

// delta / (dy / 255) in single precision, rounded to nearest.
template <int N>
inline void stepsByDivision255(int32_t dy, const int32_t* delta, int32_t* step) {
  const __m128 divisor = _mm_set1_ps((float)dy / 255.0f);
  for (int i = 0; i < paddedLanes<N>; i += 4) {
    const __m128 d = _mm_cvtepi32_ps(_mm_load_si128((const __m128i*)(delta + i)));
    _mm_store_si128((__m128i*)(step + i), _mm_cvtps_epi32(_mm_div_ps(d, divisor)));
  }
}

// (delta * 256) / dy, exact and truncating toward zero.
template <int N>
inline void stepsByExactQuotient(int32_t dy, const int32_t* delta, int32_t* step) {
  for (int i = 0; i < N; ++i) step[i] = wrapMul(delta[i], 256) / dy;
}

// A span's per-pixel steps (right - left) / width of four attributes, in
// single precision, rounded to nearest (ties to even).
inline __m128i roundedSpanSteps4(__m128i left, __m128i right, int32_t width) {
  const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(_mm_sub_epi32(right, left)), _mm_set1_ps((float)width));
  return _mm_cvtps_epi32(q);
}
inline void roundedSpanSteps4(const int32_t* left, const int32_t* right, int32_t width, int32_t* step) {
  _mm_storeu_si128((__m128i*)step, roundedSpanSteps4(_mm_loadu_si128((const __m128i*)left),
                                                     _mm_loadu_si128((const __m128i*)right), width));
}

// A span's per-pixel step (right - left) / width, exact 32-bit quotient
// truncating toward zero.
inline int32_t truncatedSpanStep(int32_t left, int32_t right, int32_t width) {
  return (int32_t)((uint32_t)right - (uint32_t)left) / width;
}

template <int N, int DepthBits, typename StepRule>
CoordinateEdge<N> makeCoordinateEdge(const CoordinateCorner<N>& from, const CoordinateCorner<N>& to,
                                     StepRule steps) {
  CoordinateEdge<N> e;
  e.value[0] = screenX(from.point) * 256;
  e.value[1] = from.depth * (1 << DepthBits);
  for (int i = 0; i < N; ++i) e.value[2 + i] = (int32_t)(from.value[i] * 256u);
  for (int i = 0; i < N + 2; ++i) e.step[i] = 0;
  const int32_t dy = difference16(screenY(from.point), screenY(to.point));
  if (dy != 0) {
    e.step[0] = difference16(screenX(from.point), screenX(to.point)) * 256 / dy;
    e.step[1] = difference16(from.depth, to.depth) * (1 << DepthBits) / dy;
    alignas(16) int32_t delta[paddedLanes<N>] = {}, step[paddedLanes<N>];
    for (int i = 0; i < N; ++i) delta[i] = (int32_t)(to.value[i] - from.value[i]);
    steps(dy, delta, step);
    for (int i = 0; i < N; ++i) e.step[2 + i] = step[i];
  }
  return e;
}

// span(y, leftX, rightX, leftDepth, rightDepth, leftValues, rightValues) gets
// the long edge's end as the left one.
template <int N, int DepthBits, typename StepRule, typename Span>
void walkCoordinateTriangle(const CoordinateCorner<N>& a, const CoordinateCorner<N>& b,
                            const CoordinateCorner<N>& c, int32_t yStart, int32_t yEnd, StepRule steps, Span span) {
  walkTriangle(
      a, b, c, yStart, yEnd,
      [&](const CoordinateCorner<N>& from, const CoordinateCorner<N>& to) {
        return makeCoordinateEdge<N, DepthBits>(from, to, steps);
      },
      [&](int32_t y, const CoordinateEdge<N>& l, const CoordinateEdge<N>& s) {
        span(y, l.value[0] >> 8, s.value[0] >> 8, l.value[1], s.value[1], l.value + 2, s.value + 2);
      });
}

// Byte by byte (a_i * b_i) >> 8 of two 32-bit pixels, in 16-bit lanes.
inline uint32_t multiplyPixelBytes(uint32_t a, uint32_t b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int32_t)a), zero);
  const __m128i b16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int32_t)b), zero);
  const __m128i product = _mm_srli_epi16(_mm_mullo_epi16(a16, b16), 8);
  return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(product, product));
}

// The height-field slope of the bump modes at texel (tu >> 8, tv >> 8), read
// from the slope table (render/bump_slopes.h), added to the environment
// texel (eu >> 8, ev >> 8). The environment element, or -1 when the pushed
// texel leaves the 512 x 512 map.
inline int32_t bumpedEnvironmentIndex(const uint32_t* slopes, int32_t tu, int32_t tv, int32_t eu, int32_t ev) {
  const uint32_t slope = slopes[(((uint32_t)(tv >> 8) << 9) + (uint32_t)(tu >> 8)) & 0x3FFFFu];
  const int32_t c = (eu >> 8) + (int16_t)(slope & 0xFFFF), r = (ev >> 8) + (int16_t)(slope >> 16);
  if ((uint32_t)c > 511u || (uint32_t)r > 511u) return -1;
  return r * 512 + c;
}

// A span's ends ordered left to right, with their depths and attributes.
struct OrderedSpan {
  int32_t xa, xb, za, zb;
  const int32_t* a;
  const int32_t* b;
};

// Orders the ends of row y's span; false when the row lies outside the band
// rows, the span is empty, or it lies wholly outside columns 0 .. width - 1.
inline bool orderSpan(int32_t y, int32_t yStart, int32_t yEnd, int32_t leftX, int32_t rightX, int32_t leftDepth,
                      int32_t rightDepth, const int32_t* left, const int32_t* right, int32_t width,
                      OrderedSpan* s) {
  if (y < yStart || y >= yEnd || leftX == rightX) return false;
  if (leftX < rightX)
    *s = {leftX, rightX, leftDepth, rightDepth, left, right};
  else
    *s = {rightX, leftX, rightDepth, leftDepth, right, left};
  return s->xa < width && s->xb > 0;
}

// Four-pixel groups of the combined texture spans. Each attribute becomes a
// lane vector (a, a + d, a + 2d, a + 3d) advanced by 4d per group: the same
// wrapping sums as stepping pixel by pixel, so a group and four single
// pixels give the same result. A group computes all four pixels and writes
// those that pass the depth test with a masked select (laneSequence in
// raster_common.h).

inline __m128i gatherTexels(const uint32_t* image, __m128i index) {
  alignas(16) uint32_t i[4];
  _mm_store_si128((__m128i*)i, index);
  return _mm_set_epi32((int32_t)image[i[3]], (int32_t)image[i[2]], (int32_t)image[i[1]], (int32_t)image[i[0]]);
}

// ((v >> 8) * 512 + (u >> 8)) AND 0x3FFFF in four lanes.
inline __m128i texelIndices(__m128i u, __m128i v) {
  return _mm_and_si128(_mm_add_epi32(_mm_slli_epi32(_mm_srai_epi32(v, 8), 9), _mm_srai_epi32(u, 8)),
                       _mm_set1_epi32(0x3FFFF));
}

// Byte by byte (a_i * b_i) >> 8 of four pixel pairs.
inline __m128i multiplyPixelBytes4(__m128i a, __m128i b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), 8);
  const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), 8);
  return _mm_packus_epi16(lo, hi);
}

// bumpedEnvironmentIndex in four lanes: the environment elements, with
// *inside set to all ones in the lanes whose pushed texel lies in the map
// (the other lanes' elements are 0).
inline __m128i bumpedEnvironmentIndices(const uint32_t* slopes, __m128i tu, __m128i tv, __m128i eu, __m128i ev,
                                        __m128i* inside) {
  const __m128i slope = gatherTexels(slopes, texelIndices(tu, tv));
  const __m128i gx = _mm_srai_epi32(_mm_slli_epi32(slope, 16), 16), gy = _mm_srai_epi32(slope, 16);
  const __m128i c = _mm_add_epi32(_mm_srai_epi32(eu, 8), gx);
  const __m128i r = _mm_add_epi32(_mm_srai_epi32(ev, 8), gy);
  // 0 <= c, r <= 511 exactly when no bit above the ninth is set.
  *inside = _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(c, r), _mm_set1_epi32(~511)), _mm_setzero_si128());
  return _mm_and_si128(*inside, _mm_add_epi32(_mm_slli_epi32(r, 9), c));
}

// Stores the new pixels and depths of the lanes in `nearer`, keeps the old
// ones elsewhere.
inline void storeNearer(uint32_t* frame, uint32_t* depth, __m128i nearer, __m128i pixels, __m128i depths,
                        __m128i storedDepths) {
  const __m128i old = _mm_loadu_si128((const __m128i*)frame);
  _mm_storeu_si128((__m128i*)frame, _mm_or_si128(_mm_and_si128(nearer, pixels), _mm_andnot_si128(nearer, old)));
  _mm_storeu_si128((__m128i*)depth,
                   _mm_or_si128(_mm_and_si128(nearer, depths), _mm_andnot_si128(nearer, storedDepths)));
}
