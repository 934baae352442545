// The span skeleton shared by the classic span fillers: one row of a
// triangle from x = leftX up to but excluding x = rightX, the two ends in
// either order.
//
// walkSpan rejects a row outside rowStart .. rowEnd - 1, an empty span and a
// span wholly outside columns 0 .. width - 1; it orders the ends, lets the
// kernel set up its per-pixel steps, advances a span that enters left of the
// image to column 0, cuts the right end at the image's width, and fills the
// pixels in up to three phases: single pixels up to a 16-byte frame address
// (for kernels with aligned groups), groups of four, then the rest — in a
// span of four pixels or more, as one group limited to them when four
// columns from there fit in the row (the pixels past the span are read and
// written back as they were: a row is drawn by one worker only), otherwise
// singly. A kernel gives the same pixels whatever the grouping.
//
// A kernel supplies:
//   static constexpr bool alignedGroups   head pixels until the frame address
//                                         is 16-byte aligned before the groups
//   static constexpr bool enterAtZero     advance by 0 pixels when the span
//                                         starts exactly at column 0 too
//   void setEnds(bool swapped, int32_t w) the ends' values in left-to-right
//                                         order (swapped when leftX > rightX)
//                                         and the steps over the w pixels
//   void enter(int32_t k)                 skip the first k pixels
//   void start(size_t offset)             point at pixel `offset` of the images
//   bool aligned() const                  the frame address is 16-byte aligned
//   void pixel()                          draw one pixel and step to the next
//   void beginGroups(), group(within), endGroups()
//                                         set up; draw the group's pixels in
//                                         the lanes of `within` (all four, or
//                                         the first one to three: firstLanes),
//                                         leaving the others' pixels and
//                                         depths unchanged, and step four
//                                         pixels; hand the lanes back to the
//                                         scalar state
//   void beginTail() (optional)           set up the scalar tail
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "render/raster_common.h"

template <typename Kernel>
inline void walkSpan(int32_t leftX, int32_t rightX, int32_t y, int32_t rowStart, int32_t rowEnd, int32_t width,
                     Kernel& kernel) {
  if (y < rowStart || y >= rowEnd) return;
  if (leftX == rightX) return;
  const bool swapped = leftX > rightX;
  int32_t xa = swapped ? rightX : leftX, xb = swapped ? leftX : rightX;
  if (xa >= width || xb <= 0) return;
  kernel.setEnds(swapped, xb - xa);
  if (xa < 0 || (Kernel::enterAtZero && xa == 0)) {
    kernel.enter(-xa);
    xa = 0;
  }
  if (xb > width) xb = width;

  kernel.start((size_t)y * (size_t)width + (size_t)xa);
  int32_t n = xb - xa;
  if (n >= 4) {
    if constexpr (Kernel::alignedGroups) {
      while (!kernel.aligned()) {
        kernel.pixel();
        --n;
      }
    }
    kernel.beginGroups();
    for (; n >= 4; n -= 4) kernel.group(_mm_set1_epi32(-1));
    if (n > 0 && xb - n + 4 <= width) {
      kernel.group(firstLanes(n));
      return;
    }
    kernel.endGroups();
  }
  if constexpr (requires { kernel.beginTail(); }) kernel.beginTail();
  for (; n > 0; --n) kernel.pixel();
}
