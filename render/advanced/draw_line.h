// The single-colour line drawer (no depth) used by the line mode, the
// overlays, the panel's rectangles and the pipe editor, and the line modes.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

struct LineEnd;  // render/vertex_corners.h

// The rows a line drawer writes, first <= y < end. A drawer walks the whole
// line whatever its rows, so drawing a line once per band of rows writes
// exactly the pixels, in the same order, that drawing it once over all rows
// writes: the line modes split the viewport's rows between two workers.
struct LineRows {
  int32_t first, end;
  bool holds(int32_t y) const { return y >= first && y < end; }
  // The last of rows .. y that lies above `end`.
  int32_t lastUpTo(int32_t y) const { return y < end - 1 ? y : end - 1; }
};
constexpr LineRows allLineRows{INT32_MIN, INT32_MAX};

// Draws into any 32-bit image with row pitch `pitch` pixels. The line is drawn
// only when both ends lie inside the window: lx + 1 < x < ux and
// ly + 1 < y < uy.
void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, uint32_t* image, int32_t pitch,
              int32_t lx, int32_t ly, int32_t ux, int32_t uy, LineRows rows = allLineRows);

// The line render modes 9, 11, 12 and 13: every edge of MESH's edge table,
// in order, drawn in `rows`; the ends from `ends` (a worker's run of line
// ends), or converted edge by edge when it is nullptr.
void drawLineMode(const MeshStore& mesh, int mode, LineRows rows = allLineRows, const LineEnd* ends = nullptr);

// One run of a row: from min(xa, xb), |xb - xa| pixels, or one pixel when
// xa = xb. `row` points at pixel 0 of the row.
void drawLineRun(uint32_t* row, int32_t xa, int32_t xb, uint32_t colour);

// An end of a Gouraud line: pixel position, colour as floats (blue, green,
// red, fourth = 1) and float depth.
struct GouraudLineEnd {
  int32_t x, y;
  alignas(16) float colour[4];
  float depth;
};
// Colour and depth interpolated along the drawLine runs into frameBuffer;
// a pixel is written where its depth is less than the float depthBuffer cell,
// which is not written.
void drawGouraudLine(const GouraudLineEnd& a, const GouraudLineEnd& b, LineRows rows = allLineRows);

// An end of a textured line: pixel position, integer depth and texel
// coordinates into a 512 x 512 image.
struct TexturedLineEnd {
  int16_t x, y, z;
  uint16_t u, v;
};
// Draws from end a towards end b (b itself not drawn) into frameBuffer,
// copying texels of `image`; integer depth test and write in depthBuffer.
void drawTexturedLine(TexturedLineEnd a, TexturedLineEnd b, const uint32_t* image, LineRows rows = allLineRows);
