// The classic integer-depth rasterizers and their span fillers. Each draws
// into frameBuffer and depthBuffer (viewWidth pixels a row) and fills only the
// rows yStart <= y < yEnd of its band.
#pragma once

#include <cstdint>

#include "render/raster_common.h"

// Flat shading: one colour, depth in 10 fraction bits.
void drawFlatTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c, int16_t zA, int16_t zB, int16_t zC,
                      uint32_t colour, int32_t yStart, int32_t yEnd);
void drawFlatSpan(int32_t leftDepth, int32_t rightDepth, int32_t leftX, int32_t rightX, int32_t y, uint32_t colour,
                  int32_t yStart, int32_t yEnd);

// Gouraud shading: a colour per corner (blue, green, red 0..255), colours and
// depth in 8 fraction bits.
struct GouraudCorner {
  ScreenPoint point;
  int16_t depth;
  uint16_t blue, green, red;
};
void drawGouraudTriangle(const GouraudCorner& a, const GouraudCorner& b, const GouraudCorner& c, int32_t yStart,
                         int32_t yEnd);
void drawGouraudSpan(int32_t leftDepth, int32_t rightDepth, int32_t y, int32_t leftX, int32_t leftBlue,
                     int32_t leftGreen, int32_t leftRed, int32_t rightX, int32_t rightBlue, int32_t rightGreen,
                     int32_t rightRed, int32_t yStart, int32_t yEnd);

// Texture and environment mapping: texel coordinates per corner (u in the low
// 16 bits, v in the high 16 bits, signed) into a 512 x 512 image; texel
// coordinates and depth in 8 fraction bits.
struct TexturedCorner {
  ScreenPoint point;
  int16_t depth;
  uint32_t texCoords;
};
void drawTexturedTriangle(const TexturedCorner& a, const TexturedCorner& b, const TexturedCorner& c,
                          const uint32_t* image, int32_t yStart, int32_t yEnd);
void drawTexturedSpan(int32_t leftX, int32_t rightX, int32_t y, const uint32_t* image, int32_t leftU, int32_t leftV,
                      int32_t rightU, int32_t rightV, int32_t rightDepth, int32_t leftDepth, int32_t yStart,
                      int32_t yEnd);

// Mode 0: the ground shadow, darkening every pixel of the triangle (in rows
// 1 .. H - 1 of the band) whose shadowMask byte is still 0 by `darkening`
// (saturating per byte), once.
void drawShadowTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c, uint32_t darkening, int32_t yStart,
                        int32_t yEnd);
// Mode 0: the point-light colour of a corner at screen position p with view
// normal n, into the corner's blue, green and red.
void setSpotLightColour(const Vec3& p, const Vec3& n, GouraudCorner* corner);
// Mode 0: the ground, the cleared shadowMask and the ground shadow in the
// rows of a band, from the shadow positions drawSpotLightScene has projected
// this frame; each raster worker draws its band before its faces. With
// `shadowFaces`, only those faces' shadows are drawn (faces that cast one,
// among them every face whose shadow meets the rows; see shadowTriangleRows);
// without, every face's. With `groundRestored` the rows already hold the
// ground (restoreGroundRows).
void drawSpotLightSceneBand(const MeshStore& mesh, int32_t yStart, int32_t yEnd, const uint32_t* shadowFaces = nullptr,
                            int32_t shadowFaceCount = 0, bool groundRestored = false);
// Mode 0, when the raster stage clears its rows: rows yStart .. yEnd - 1 of
// the picture and the depth buffer as a clear and the ground leave them,
// from this frame's copy of the ground (drawSpotLightScene); false, with
// nothing written, when the frame has none.
bool restoreGroundRows(int32_t yStart, int32_t yEnd);
// Mode 0: the rows of the highest and the lowest corner of face f's shadow
// triangle this frame; false when the face casts none (no projection this
// frame, or a corner that is not finite).
bool shadowTriangleRows(const MeshStore& mesh, int32_t f, int32_t* top, int32_t* bottom);
// Mode 0: band worker i's corner-colour cache for this frame, one entry per
// vertex (frame << 32 | red << 16 | green << 8 | blue, valid when its frame
// is *frame), or nullptr when the frame has no arrays.
uint64_t* spotColourCache(int workerIndex, uint64_t* frame);
// Mode 0: the shadow of one view-space point (centred on the origin) on the
// ground, as a screen position.
ScreenPoint projectShadowPoint(const Vec3& p);
