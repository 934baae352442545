// Target-area corners. The frame marks each corner handle's pixels in
// areaHandleMask, two bits per pixel: for pixel p the 32-bit little-endian
// word starting at byte p / 4 carries bit 2 (p mod 4) + 2 for targetCornerA
// and bit 2 (p mod 4) + 1 for targetCornerB. A dragged corner follows the
// cursor, kept dragClampMin .. dragClampMax inside the viewport.
#include <cstring>

#include "shell/editing_state.h"
#include "shell/editing_tools.h"
#include "render/screen.h"

namespace {

int16_t clampTo(int v, int16_t lo, int16_t hi) { return (int16_t)(v < lo ? lo : v > hi ? hi : v); }

}  // namespace

bool pickAreaCorner(const int16_t p[2]) {
  if (p[0] < 0 || p[1] < 0 || p[0] >= viewWidth || p[1] >= viewHeight) return false;
  const size_t pixel = (size_t)p[1] * viewWidth + p[0];
  uint32_t word;
  std::memcpy(&word, areaHandleMask + pixel / 4, sizeof word);
  const unsigned shift = 2 * (unsigned)(pixel % 4);
  if (word & (2u << shift)) {
    draggedCorner = 1;
    return true;
  }
  if (word & (4u << shift)) {
    draggedCorner = 2;
    return true;
  }
  return false;
}

void moveAreaCorner(int16_t x, int16_t y) {
  const float cx = (float)clampTo(x - 1, dragClampMin[0], dragClampMax[0]);
  const float cy = (float)clampTo(y - 30, dragClampMin[1], dragClampMax[1]);
  float* corner = draggedCorner == 2 ? targetCornerA : draggedCorner == 1 ? targetCornerB : nullptr;
  if (!corner) return;
  corner[0] = cx;
  corner[1] = cy;
}
