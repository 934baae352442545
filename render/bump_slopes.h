// The slopes of the bump modes' height field, worked out once per height
// field instead of at every pixel.
//
// Word b of a slope table (0 <= b < 512 * 512) holds, as signed 16-bit
// halves, gx = h(b - 1) - h(b + 1) in the low half and gy = h(b - 512) -
// h(b + 512) in the high half, every neighbour index taken modulo 512 * 512:
// the pair bump mapping adds to its environment lookup at texel b. A pixel
// then reads one word where it read four heights.
#pragma once

#include <cstdint>

constexpr uint32_t bumpSlopeCount = 512 * 512;

// The slope table of HEIGHTS (512 x 512 bytes) into SLOPES (512 x 512 words).
void buildBumpSlopes(const uint8_t* heights, uint32_t* slopes);

// The slope table of HEIGHTS, kept with a copy of the heights it was made
// from and made again only when they differ. Not to be called while another
// thread reads the table it returns (the frame driver calls it before the
// raster stage starts its workers).
const uint32_t* currentBumpSlopes(const uint8_t* heights);
