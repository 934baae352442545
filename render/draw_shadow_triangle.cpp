// The ground shadow of mode 0: darkens a triangle of the picture once.
//
// The shared triangle walk with x in 16.16 fixed point and truncating steps
// (dx * 65536) / dy, the x difference taken in 16 bits. Rows 1 .. H - 1 can
// be darkened, of them those of the caller's band; a span covers its left end
// up to but excluding its right end (both rounded down). A pixel whose
// shadowMask byte is 0 is reduced by the darkening bytes with saturation at 0
// and its mask byte set to 1, so overlapping shadow triangles darken it only
// once.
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
  const __m128i dark = _mm_cvtsi32_si128((int32_t)darkening);
  for (int32_t x = xa; x < xb; ++x) {
    if (screen.shadowMask[row + x] != 0) continue;
    __m128i pixel = _mm_cvtsi32_si128((int32_t)screen.frameBuffer[row + x]);
    screen.frameBuffer[row + x] = (uint32_t)_mm_cvtsi128_si32(_mm_subs_epu8(pixel, dark));
    screen.shadowMask[row + x] = 1;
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
