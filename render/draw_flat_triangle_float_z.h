// Flat shading with a float depth buffer: one 32-bit value per triangle,
// depths carried, compared and stored as single-precision floats.
//
// It draws into any target image of width x height cells with its own float
// depth image and keeps no state, so calls on different images may run at
// the same time (mode 10 draws into frameBuffer and depthBuffer; the
// inside-face removal draws face indices into private grids).
#pragma once

#include <cstdint>

#include "render/raster_common.h"

// Fills the triangle p0 p1 p2 (view depths z0 z1 z2) with `value` wherever
// its depth is smaller than the stored one; rows yStart .. yEnd - 1 (within
// 0 .. height - 1) and columns 0 .. width - 1 of the target only. A row of
// the band gets the same pixels and depths as when the whole target is
// drawn, so bands drawn apart make the same picture.
void drawFlatTriangleFloatZ(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, float z0, float z1, float z2,
                            uint32_t value, int32_t width, int32_t height, uint32_t* target, float* depth,
                            int32_t yStart, int32_t yEnd);

// The whole target: rows 0 .. height - 1.
inline void drawFlatTriangleFloatZ(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, float z0, float z1, float z2,
                                   uint32_t value, int32_t width, int32_t height, uint32_t* target, float* depth) {
  drawFlatTriangleFloatZ(p0, p1, p2, z0, z1, z2, value, width, height, target, depth, 0, height);
}

// One row y of such a triangle, from x = leftX (depth leftDepth) up to but
// excluding x = rightX (the ends in either order).
void drawFlatSpanFloatZ(float leftDepth, float rightDepth, int32_t leftX, int32_t rightX, int32_t y,
                        uint32_t value, int32_t width, int32_t height, uint32_t* target, float* depth);
