// Texture shifting by a right-button drag: rows first, then columns, each an
// overlapping block copy (ascending for a positive offset, descending for a
// negative one, which is what memmove does); texels no copy reaches keep
// their values. The bump map is left as it is.
#include <cstring>

#include "shell/editing_tools.h"
#include "render/screen.h"

namespace {

constexpr int32_t side = 512;

// Element i takes element i + d (for every i whose source lies inside).
void shiftRun(uint32_t* base, int32_t count, int32_t d, int32_t stride) {
  if (d == 0 || d >= count || d <= -count) return;
  const size_t bytes = (size_t)(count - (d > 0 ? d : -d)) * stride * sizeof(uint32_t);
  if (d > 0)
    std::memmove(base, base + (size_t)d * stride, bytes);
  else
    std::memmove(base + (size_t)(-d) * stride, base, bytes);
}

}  // namespace

void shiftTexture(int16_t dx, int16_t dy) {
  shiftRun(texture, side, dy, side);
  if (dx == 0) return;
  for (int32_t row = 0; row < side; ++row) shiftRun(texture + (size_t)row * side, side, dx, 1);
}
