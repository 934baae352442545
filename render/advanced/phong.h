// The per-pixel lit modes 15 to 22: their triangle walks, span fillers and
// passes. Every filler reads the lights of sceneLights.phong and writes only the
// pixels of its region; depthBuffer holds floats in these modes.
#pragma once

#include <cstdint>

#include "render/advanced/phong_walk.h"
#include "render/frame_jobs.h"

// The untextured walk (depth and normal interpolated; u = v = 0 are carried).
void drawPhongTriangle(const PhongCorner& a, const PhongCorner& b, const PhongCorner& c, const ScreenRegion& region,
                       PhongSpanFiller fill, const void* context = nullptr);
// The textured walk: depth, normal and the texture coordinates u, v.
void drawTexturedPhongTriangle(const PhongCorner& a, const PhongCorner& b, const PhongCorner& c,
                               const ScreenRegion& region, PhongSpanFiller fill, const void* context = nullptr);
// Mode 21: the walk of drawPhongTriangle with the two fur coordinates (u the
// noise row, v its column) and drawFurSpan.
void drawFurTriangle(const PhongCorner& a, const PhongCorner& b, const PhongCorner& c, const ScreenRegion& region);

// Mode 15: depth-tested Phong lighting of the material colour 0xAA3333.
void drawPhongSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                   const void* context);
// Mode 16: depth-tested diffuse and specular light times the bilinear texel.
void drawTexturedPhongSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                           const void* context);
// Mode 17: glass, added to the picture; highlight on the front surface only.
void drawGlassSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                   const void* context);
// Mode 18: textured glass, added to the picture.
void drawGlassTexturedSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                           const void* context);
// Mode 19: textured light weighted by the fragment's place among the four
// nearest layers, added to the picture.
void drawWeightedSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                      const void* context);
// Mode 21: Phong surface colour and a strand of up to seven noise points.
void drawFurSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                 const void* context);
// Mode 20: the shading pass's filler (place in the pixel's sorted list).
void drawPeelSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                  const void* context);

// Pre-passes over the whole viewport (width x height), on the frame thread.
// Corners as ScreenPoints, depths of corners 1, 2, 3 in lanes 0, 1, 2.
void drawDepthOnlyTriangle(const ScreenPoint corners[3], __m128 depths, int32_t width, int32_t height);
void drawLayerDepthTriangle(const ScreenPoint corners[3], __m128 depths, int32_t width, int32_t height);

// Mode 20's passes.
// This frame's per-pixel lists (prepareDepthPeeling sets them, the peeling
// workers fill and read them).
struct PeelLists {
  float* buffer = nullptr;  // or null
  size_t cellCount = 0;     // cells in buffer
};
extern PeelLists peelLists;
void insertPeelDepthTriangle(const ScreenPoint corners[3], __m128 depths, const ScreenRegion& region);
void peelRegion(const FrameInput& input, int workerIndex);

// Worker i's quadrant of the viewport (0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right).
ScreenRegion quadrantRegion(int workerIndex);

// Fills furMap: nine 512 x 512 layers of noise bytes from the seed 0x83A4.
void generateFurMap();

// The raster stage of modes 15-19, 21 and 22 for worker i (its quadrant).
void rasterizeQuadrantModes(const FrameInput& input, int workerIndex);
