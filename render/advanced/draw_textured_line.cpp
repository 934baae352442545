// The textured line of modes 11 and 12: both ends must lie in the viewport;
// the line is drawn from end 1 over n pixels, end 2 itself left out.
//
// Depth z and texel coordinates u, v are carried in fixed point with 8
// fraction bits (value * 256) in 32-bit integers, each stepping by
// (end 2 - end 1) * 256 / n (truncated). The minor axis of a steep or shallow
// line is walked the same way. A pixel passes where the depthBuffer cell, as
// a signed integer, is greater than z; it stores z and copies the texel
// ((v >> 8) * 512 + (u >> 8)) & 0x3FFFF (wrapping inside the image). Pixels
// outside the caller's LineRows are stepped over without a test.
#include <cstdlib>
#include <utility>

#include "render/advanced/draw_line.h"
#include "render/screen.h"

namespace {

struct TexelWalk {
  int32_t z, u, v;
  int32_t dz, du, dv;
};

TexelWalk startWalk(const TexturedLineEnd& a, const TexturedLineEnd& b, int32_t n) {
  TexelWalk w;
  w.z = a.z * 256;
  w.u = a.u * 256;
  w.v = a.v * 256;
  w.dz = ((b.z - a.z) * 256) / n;
  w.du = ((b.u - a.u) * 256) / n;
  w.dv = ((b.v - a.v) * 256) / n;
  return w;
}

// One pixel (written only in the rows drawn), then the step.
inline void plot(TexelWalk& w, int32_t x, int32_t y, const uint32_t* image, LineRows rows) {
  size_t cell = (size_t)y * screen.viewWidth + x;
  int32_t* depth = reinterpret_cast<int32_t*>(screen.depthBuffer) + cell;
  if (rows.holds(y) && *depth > w.z) {
    *depth = w.z;
    screen.frameBuffer[cell] = image[(((w.v >> 8) * 512) + (w.u >> 8)) & 0x3FFFF];
  }
  w.z += w.dz;
  w.u += w.du;
  w.v += w.dv;
}

bool insideViewport(const TexturedLineEnd& e) { return e.x >= 0 && e.x < screen.viewWidth && e.y >= 0 && e.y < screen.viewHeight; }

}  // namespace

void drawTexturedLine(TexturedLineEnd a, TexturedLineEnd b, const uint32_t* image, LineRows rows) {
  if (!insideViewport(a) || !insideViewport(b)) return;
  int32_t dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  if (dx == 0 || dy == 0 || dx == dy) {
    // Vertical, horizontal or diagonal: one step in each used axis per pixel.
    bool vertical = dx == 0;
    if (vertical ? a.y > b.y : a.x > b.x) std::swap(a, b);
    int32_t n = vertical ? b.y - a.y : b.x - a.x;
    if (n == 0) return;
    int32_t sx = vertical ? 0 : 1;
    int32_t sy = dy == 0 ? 0 : (b.y > a.y ? 1 : -1);
    TexelWalk w = startWalk(a, b, n);
    for (int32_t k = 0; k < n; ++k) plot(w, a.x + k * sx, a.y + k * sy, image, rows);
    return;
  }
  if (dx < dy) {
    if (a.y > b.y) std::swap(a, b);
    int32_t n = b.y - a.y;
    int32_t xStep = ((b.x - a.x) * 256) / n;
    int32_t x = a.x * 256;
    TexelWalk w = startWalk(a, b, n);
    for (int32_t k = 0; k < n; ++k, x += xStep) plot(w, x >> 8, a.y + k, image, rows);
  } else {
    if (a.x > b.x) std::swap(a, b);
    int32_t n = b.x - a.x;
    int32_t yStep = ((b.y - a.y) * 256) / n;
    int32_t y = a.y * 256;
    TexelWalk w = startWalk(a, b, n);
    for (int32_t k = 0; k < n; ++k, y += yStep) plot(w, a.x + k, y >> 8, image, rows);
  }
}
