// Conventions shared by the rasterizers and the raster dispatcher.
//
// ScreenPoint: a triangle corner packed in 32 bits, x in the high 16 bits and
// y in the low 16 bits, both signed; each is the view position rounded to
// nearest (ties to even) and saturated to -32768..32767.
//
// Depth word: the low 16 bits of the rounded view depth, as a signed 16-bit
// value (no saturation); the integer-depth rasterizers store it scaled by
// 2^10 (flat) or 2^8 (Gouraud, texture) and keep a pixel when the new depth
// is smaller, compared as signed 32-bit integers.
//
// Shade lookup: a view normal n picks texel (n.y*255 + 255 rounded) * 512 +
// (n.x*255 + 255 rounded) of a 512 x 512 lighting image.
//
// Fixed-point arithmetic that the formats let wrap is done on unsigned
// 32-bit values, so it wraps as the two's-complement machine arithmetic does.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "mesh/mesh_store.h"

typedef uint32_t ScreenPoint;

// The rows (and, for the quadrant modes, columns) a worker owns:
// yStart <= y < yEnd, xStart <= x < xEnd.
struct ScreenRegion {
  int16_t yStart, yEnd, xStart, xEnd;
};

inline int16_t screenX(ScreenPoint p) { return (int16_t)(p >> 16); }
inline int16_t screenY(ScreenPoint p) { return (int16_t)(p & 0xFFFF); }
inline ScreenPoint makeScreenPoint(int32_t x, int32_t y) {
  return ((uint32_t)(uint16_t)(int16_t)x << 16) | (uint16_t)(int16_t)y;
}

// Rounds x and y to nearest (ties to even) and saturates them to 16 bits.
inline ScreenPoint packScreenPoint(float x, float y) {
  __m128 v = _mm_set_ps(0.0f, 0.0f, y, x);
  v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
  __m128i i = _mm_packs_epi32(_mm_cvtps_epi32(v), _mm_setzero_si128());
  uint32_t xy = (uint32_t)_mm_cvtsi128_si32(i);  // x in the low half, y in the high half
  return (xy << 16) | (xy >> 16);
}

inline int16_t depthWord(float z) { return (int16_t)_mm_cvtss_si32(_mm_set_ss(z)); }

// Element of a 512 x 512 lighting image looked up by a normal's x and y.
// The final mask keeps the index inside the image for any normal (a unit
// normal gives 0..510 in each coordinate already).
inline uint32_t shadeTexelIndex(float nx, float ny) {
  int32_t u = _mm_cvtss_si32(_mm_set_ss(nx * 255.0f + 255.0f));
  int32_t v = _mm_cvtss_si32(_mm_set_ss(ny * 255.0f + 255.0f));
  return ((uint32_t)v * 512u + (uint32_t)u) & 0x3FFFFu;
}

// The (u, v) of a normal as two 16-bit values, u in the low half (the layout
// of vertexTexCoords).
inline uint32_t normalTexCoords(float nx, float ny) {
  int32_t u = _mm_cvtss_si32(_mm_set_ss(nx * 255.0f + 255.0f));
  int32_t v = _mm_cvtss_si32(_mm_set_ss(ny * 255.0f + 255.0f));
  return ((uint32_t)(uint16_t)v << 16) | (uint16_t)u;
}

// The signed 16-bit difference b - a (the formats take differences in 16 bits).
inline int32_t difference16(int32_t a, int32_t b) { return (int16_t)(uint16_t)(b - a); }

// Wrapping 32-bit arithmetic.
inline int32_t wrapAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
inline int32_t wrapMul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
// a + k * step, as k additions of step would give.
inline int32_t wrapStep(int32_t a, int32_t k, int32_t step) { return wrapAdd(a, wrapMul(k, step)); }

// The four pixels of a span group as lanes (a, a + d, a + 2d, a + 3d), the
// same wrapping sums as stepping pixel by pixel.
inline __m128i laneSequence(int32_t a, int32_t d) {
  return _mm_set_epi32(wrapStep(a, 3, d), wrapStep(a, 2, d), wrapAdd(a, d), a);
}

// All ones in the first n lanes of four (n = 0 .. 4), zero in the others.
inline __m128i firstLanes(int32_t n) { return _mm_cmpgt_epi32(_mm_set1_epi32(n), _mm_set_epi32(3, 2, 1, 0)); }

// Sorts three items by the y of their ScreenPoint, ascending (signed):
// exchange A, B if A is below B; exchange B, C if B is below C and start again.
template <typename Corner>
inline void sortCornersByY(Corner& a, Corner& b, Corner& c) {
  for (;;) {
    if (screenY(a.point) > screenY(b.point)) {
      Corner t = a;
      a = b;
      b = t;
    }
    if (screenY(b.point) > screenY(c.point)) {
      Corner t = b;
      b = c;
      c = t;
      continue;
    }
    return;
  }
}

// Band acceptance: a triangle covering rows y0 .. y2 - 1 has something to draw
// in the band yStart .. yEnd - 1 exactly when the two row ranges overlap.
inline bool triangleMeetsBand(int32_t y0, int32_t y2, int32_t yStart, int32_t yEnd) {
  return y0 < yEnd && y2 > yStart;
}

// The rows [first, last) of a run of rows [from, to) that lie in the band.
inline void clipRowsToBand(int32_t from, int32_t to, int32_t yStart, int32_t yEnd, int32_t* first, int32_t* last) {
  *first = from > yStart ? from : yStart;
  *last = to < yEnd ? to : yEnd;
}
