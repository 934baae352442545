// The single-colour line drawer, no depth and no clipping: a line is drawn
// only when both ends lie strictly inside the window shrunk by one at its
// lower edges (lx + 1 < x < ux, ly + 1 < y < uy).
//
// A horizontal line is one run that leaves out its larger-x end. Otherwise
// every row from the smaller y to the larger one inclusive gets a run; x is
// walked in 16.16 fixed point from xl + 0x7FFF / 65536 with the step
// dx * 65536 / (dy + 1) (truncated), the run of row r reaching from X to the
// next row's X. Rows outside the caller's LineRows are walked, not written.
#include "render/advanced/draw_line.h"

#include <cstddef>

void drawLineRun(uint32_t* row, int32_t xa, int32_t xb, uint32_t colour) {
  int32_t start = xa < xb ? xa : xb;
  int32_t count = xa < xb ? xb - xa : xa - xb;
  if (count == 0) count = 1;
  uint32_t* p = row + start;
  for (int32_t k = 0; k < count; ++k) p[k] = colour;
}

void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, uint32_t* image, int32_t pitch,
              int32_t lx, int32_t ly, int32_t ux, int32_t uy, LineRows rows) {
  auto inside = [&](int32_t x, int32_t y) { return lx + 1 < x && x < ux && ly + 1 < y && y < uy; };
  if (!inside(x1, y1) || !inside(x2, y2)) return;
  if (y1 == y2) {
    if (rows.holds(y1)) drawLineRun(image + (ptrdiff_t)y1 * pitch, x1, x2, colour);
    return;
  }
  int32_t xl = x1, yl = y1, xh = x2, yh = y2;
  if (y1 > y2) {
    xl = x2, yl = y2, xh = x1, yh = y1;
  }
  int32_t step = ((xh - xl) * 65536) / (yh - yl + 1);
  int32_t x = xl * 65536 + 0x7FFF;
  for (int32_t r = yl, last = rows.lastUpTo(yh); r <= last; ++r) {
    int32_t next = x + step;
    if (r >= rows.first) drawLineRun(image + (ptrdiff_t)r * pitch, x >> 16, next >> 16, colour);
    x = next;
  }
}
