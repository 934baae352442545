// The combined texture rasterizers of the classic modes: bump mapping (4),
// Gouraud shading with texture (6), double texture (7) and bump with texture
// (8). Each draws into frameBuffer and depthBuffer (viewWidth pixels a row)
// with integer depths and fills only the rows yStart <= y < yEnd of its band.
// Coordinates are packed as in vertexTexCoords: u in the low 16 bits, v in
// the high 16 bits, both taken as unsigned.
#pragma once

#include <cstdint>

#include "render/raster_common.h"

// Modes 4 and 7: texture coordinates (tu, tv) and environment coordinates
// (eu, ev) per corner.
struct BumpCorner {
  ScreenPoint point;
  int16_t depth;
  uint32_t texCoords;
  uint32_t envCoords;
};

// Mode 4: envMap looked up at (eu, ev) pushed by the slope of bumpMap at
// (tu, tv); black where the pushed lookup leaves the map. SLOPES is the
// height field's slope table (buildBumpSlopes, render/bump_slopes.h).
void drawBumpTriangle(const BumpCorner& a, const BumpCorner& b, const BumpCorner& c, const uint32_t* environment,
                      const uint32_t* slopes, int32_t yStart, int32_t yEnd);
// The row's attributes in 8 fraction bits, index 0 = tu, 1 = tv, 2 = eu, 3 = ev.
void drawBumpSpan(int32_t y, const int32_t* leftCoords, const int32_t* rightCoords, int32_t leftX, int32_t rightX,
                  int32_t leftDepth, int32_t rightDepth, const uint32_t* slopes, const uint32_t* environment,
                  int32_t yStart, int32_t yEnd);

// Mode 7: the product of the envMap texel at (eu, ev) and the texture texel
// at (tu, tv), top byte 0xFF.
void drawDoubleTexturedTriangle(const BumpCorner& a, const BumpCorner& b, const BumpCorner& c,
                                const uint32_t* environment, const uint32_t* image, int32_t yStart, int32_t yEnd);
void drawDoubleTexturedSpan(int32_t y, const int32_t* leftCoords, const int32_t* rightCoords, int32_t leftX,
                            int32_t rightX, int32_t leftDepth, int32_t rightDepth, const uint32_t* environment,
                            const uint32_t* image, int32_t yStart, int32_t yEnd);

// Mode 6: a Gouraud colour (blue, green, red 0..255) and texture coordinates
// per corner.
struct GouraudTexturedCorner {
  ScreenPoint point;
  int16_t depth;
  uint16_t blue, green, red;
  uint32_t texCoords;
};
void drawGouraudTexturedTriangle(const GouraudTexturedCorner& a, const GouraudTexturedCorner& b,
                                 const GouraudTexturedCorner& c, const uint32_t* image, int32_t yStart, int32_t yEnd);
// The row's attributes in 8 fraction bits (depth in 7), index 0 = u, 1 = v,
// 2 = blue, 3 = green, 4 = red.
void drawGouraudTexturedSpan(int32_t y, const int32_t* leftValues, const int32_t* rightValues, int32_t leftX,
                             int32_t rightX, int32_t leftDepth, int32_t rightDepth, const uint32_t* image,
                             int32_t yStart, int32_t yEnd);

// Mode 8: bump coordinates (tu, tv), environment coordinates (eu, ev) and
// texture coordinates (su, sv) per corner.
struct BumpTexturedCorner {
  ScreenPoint point;
  int16_t depth;
  uint32_t bumpCoords;
  uint32_t envCoords;
  uint32_t texCoords;
};
// The pushed envMap texel of mode 4 times the texture texel, byte by byte
// (all four bytes); black where the pushed lookup leaves the map.
void drawBumpTexturedTriangle(const BumpTexturedCorner& a, const BumpTexturedCorner& b,
                              const BumpTexturedCorner& c, const uint32_t* environment, const uint32_t* slopes,
                              const uint32_t* image, int32_t yStart, int32_t yEnd);
// Index 0 = tu, 1 = tv, 2 = eu, 3 = ev, 4 = su, 5 = sv.
void drawBumpTexturedSpan(int32_t y, const int32_t* leftCoords, const int32_t* rightCoords, int32_t leftX,
                          int32_t rightX, int32_t leftDepth, int32_t rightDepth, const uint32_t* environment,
                          const uint32_t* slopes, const uint32_t* image, int32_t yStart, int32_t yEnd);
