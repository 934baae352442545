// The ground shadow of mode 0: darkens a triangle of the picture once.
//
// The shared triangle walk with x in 16.16 fixed point and truncating steps
// (dx * 65536) / dy, the x difference taken in 16 bits. Rows 1 .. H - 1 can
// be darkened, of them those of the caller's band; a span covers its left end
// up to but excluding its right end (both rounded down). A pixel whose
// shadowMask byte is 0 is reduced by the darkening bytes with saturation at 0
// and its mask byte set to 1, so overlapping shadow triangles darken it only
// once. Spans go sixteen pixels at a time (one mask vector, four pixel
// vectors, the darkened pixel selected where the mask byte is 0), the last
// few as a group limited to the span; a group whose pixels are all darkened
// already is skipped.
#include <immintrin.h>

#include "render/rasterizers.h"
#include "render/screen.h"
#include "render/triangle_walk.h"

namespace {

struct ShadowCorner {
  ScreenPoint point;
};

// x in 16 fraction bits.
typedef FixedPointEdge<1> ShadowEdge;

ShadowEdge makeEdge(const ShadowCorner& from, const ShadowCorner& to) {
  ShadowEdge e{{screenX(from.point) * 65536}, {0}};
  const int32_t dy = screenY(to.point) - screenY(from.point);
  if (dy != 0) e.step[0] = difference16(screenX(from.point), screenX(to.point)) * 65536 / dy;
  return e;
}

// Pixels x .. x + 15 of a row: those whose lane of `open` is all ones are
// darkened and marked; the others are written back as they were.
inline void darkenGroup(uint8_t* mask, uint32_t* frame, __m128i marks, __m128i open, __m128i dark) {
  const __m128i openLow = _mm_unpacklo_epi8(open, open), openHigh = _mm_unpackhi_epi8(open, open);
  const __m128i open4[4] = {_mm_unpacklo_epi16(openLow, openLow), _mm_unpackhi_epi16(openLow, openLow),
                            _mm_unpacklo_epi16(openHigh, openHigh), _mm_unpackhi_epi16(openHigh, openHigh)};
  for (int k = 0; k < 4; ++k) {
    __m128i* p = (__m128i*)(frame + 4 * k);
    const __m128i pixels = _mm_loadu_si128(p);
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(open4[k], _mm_subs_epu8(pixels, dark)),
                                     _mm_andnot_si128(open4[k], pixels)));
  }
  _mm_storeu_si128((__m128i*)mask, _mm_or_si128(marks, _mm_and_si128(open, _mm_set1_epi8(1))));
}

inline void darkenSpan(int32_t ax, int32_t bx, int32_t y, uint32_t darkening) {
  const int32_t w = screen.viewWidth, h = screen.viewHeight;
  if (y <= 0 || y >= h) return;
  int32_t xa = ax >> 16, xb = bx >> 16;
  if (xa == xb) return;
  if (xa > xb) {
    int32_t t = xa;
    xa = xb;
    xb = t;
  }
  if (xa >= w || xb <= 0) return;
  if (xa < 0) xa = 0;
  if (xb > w) xb = w;
  const size_t row = (size_t)y * (size_t)w;
  uint8_t* mask = screen.shadowMask + row;
  uint32_t* frame = screen.frameBuffer + row;
  const __m128i dark = _mm_set1_epi32((int32_t)darkening), zero = _mm_setzero_si128();
  int32_t x = xa;
  for (; xb - x >= 16; x += 16) {
    const __m128i marks = _mm_loadu_si128((const __m128i*)(mask + x));
    const __m128i open = _mm_cmpeq_epi8(marks, zero);  // all ones where the pixel is not darkened yet
    if (_mm_movemask_epi8(open) != 0) darkenGroup(mask + x, frame + x, marks, open, dark);
  }
  if (x == xb) return;
  // The last pixels as one group of the row when sixteen fit in it: the
  // lanes past the span are written back unchanged (the row is this
  // worker's alone).
  if (w - x >= 16) {
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i inSpan = _mm_cmpgt_epi8(_mm_set1_epi8((char)(xb - x)), lane);
    const __m128i marks = _mm_loadu_si128((const __m128i*)(mask + x));
    const __m128i open = _mm_and_si128(_mm_cmpeq_epi8(marks, zero), inSpan);
    if (_mm_movemask_epi8(open) != 0) darkenGroup(mask + x, frame + x, marks, open, dark);
    return;
  }
  for (; x < xb; ++x) {
    if (mask[x] != 0) continue;
    const __m128i pixel = _mm_cvtsi32_si128((int32_t)frame[x]);
    frame[x] = (uint32_t)_mm_cvtsi128_si32(_mm_subs_epu8(pixel, dark));
    mask[x] = 1;
  }
}

}  // namespace

void drawShadowTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c, uint32_t darkening, int32_t yStart,
                        int32_t yEnd) {
  if (screenX(a) < 0 && screenX(b) < 0 && screenX(c) < 0) return;
  if (screenY(a) < 0 && screenY(b) < 0 && screenY(c) < 0) return;
  const int32_t rowsFrom = yStart > 1 ? yStart : 1, rowsTo = yEnd < screen.viewHeight ? yEnd : screen.viewHeight;
  walkTriangle(ShadowCorner{a}, ShadowCorner{b}, ShadowCorner{c}, rowsFrom, rowsTo, makeEdge,
               [=](int32_t y, const ShadowEdge& l, const ShadowEdge& s) {
                 darkenSpan(l.value[0], s.value[0], y, darkening);
               });
}
