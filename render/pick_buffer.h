// Picking: pickBuffer holds, for every viewport pixel, the id of the element
// whose handle was drawn there (-1 = none).
#pragma once

#include <cstdint>

// The yellow of every pick handle (and of the target-area corners).
constexpr uint32_t handleYellow = 0xFFFF00;

// Every cell of pickBuffer = -1.
void clearPickBuffer();
// A 6 x 6 square of `colour` in frameBuffer and `id` in pickBuffer covering
// columns x - 3 .. x + 2 and rows y - 3 .. y + 2 of the rounded point (nearest,
// ties to even); drawn only when 5 < x <= viewWidth - 4 and
// 5 < y <= viewHeight - 4.
void drawHandle(float x, float y, uint32_t colour, int32_t id);
