// The ground shadow of mode 0: darkens a triangle of the picture once.
//
// Edges are walked in 16.16 fixed point with truncating steps
// (dx * 65536) / dy, the x difference taken in 16 bits. Rows 1 .. H - 1 can be
// darkened, of them those of the caller's band; a span covers its left end up to but excluding its right end
// (both rounded down). A pixel whose shadowMask byte is 0 is reduced by the
// darkening bytes with saturation at 0 and its mask byte set to 1, so
// overlapping shadow triangles darken it only once.
#include <immintrin.h>

#include "render/rasterizers.h"
#include "render/screen.h"

namespace {

struct ShadowCorner {
  ScreenPoint point;
};

inline int32_t shadowStep(ScreenPoint a, ScreenPoint b) {
  int32_t dy = screenY(b) - screenY(a);
  if (dy == 0) return 0;
  return difference16(screenX(a), screenX(b)) * 65536 / dy;
}

void darkenSpan(int32_t ax, int32_t bx, int32_t y, uint32_t darkening) {
  const int32_t w = viewWidth, h = viewHeight;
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
    if (shadowMask[row + x] != 0) continue;
    __m128i pixel = _mm_cvtsi32_si128((int32_t)frameBuffer[row + x]);
    frameBuffer[row + x] = (uint32_t)_mm_cvtsi128_si32(_mm_subs_epu8(pixel, dark));
    shadowMask[row + x] = 1;
  }
}

// Rows [from, to) between accumulator a (starting at row aRow) and b (at bRow).
void darkenRows(int32_t a, int32_t aStep, int32_t aRow, int32_t b, int32_t bStep, int32_t bRow, int32_t from,
                int32_t to, uint32_t darkening, int32_t yStart, int32_t yEnd) {
  int32_t first, last;
  clipRowsToBand(from, to, yStart > 1 ? yStart : 1, yEnd < viewHeight ? yEnd : viewHeight, &first, &last);
  if (first >= last) return;
  a = wrapStep(a, first - aRow, aStep);
  b = wrapStep(b, first - bRow, bStep);
  for (int32_t y = first; y < last; ++y) {
    darkenSpan(a, b, y, darkening);
    a = wrapAdd(a, aStep);
    b = wrapAdd(b, bStep);
  }
}

}  // namespace

void drawShadowTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c, uint32_t darkening, int32_t yStart,
                        int32_t yEnd) {
  ShadowCorner c0{a}, c1{b}, c2{c};
  sortCornersByY(c0, c1, c2);
  const ScreenPoint p0 = c0.point, p1 = c1.point, p2 = c2.point;
  if (screenX(p0) < 0 && screenX(p1) < 0 && screenX(p2) < 0) return;
  if (screenY(p0) < 0 && screenY(p1) < 0 && screenY(p2) < 0) return;
  const int32_t y0 = screenY(p0), y1 = screenY(p1), y2 = screenY(p2);
  if (!triangleMeetsBand(y0, y2, yStart, yEnd)) return;
  const int32_t longStep = shadowStep(p0, p2);
  const int32_t start = screenX(p0) * 65536;
  darkenRows(start, longStep, y0, start, shadowStep(p0, p1), y0, y0, y1, darkening, yStart, yEnd);
  darkenRows(start, longStep, y0, screenX(p1) * 65536, shadowStep(p1, p2), y1, y1, y2, darkening, yStart, yEnd);
}
