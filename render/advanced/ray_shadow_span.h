// Mode 22, ray-casted shadows: the span filler and the box tree over the
// screen-space faces that its shadow test searches.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "mesh/mesh_store.h"
#include "render/advanced/phong_walk.h"

// What the shadow rays of one picture are searched against. The arrays must
// stay as they are until finishRayShadowTree.
struct RayShadowScene {
  const Face* faces = nullptr;
  const Vec3* corners = nullptr;  // screen-space positions of the faces' vertices
  int32_t faceCount = 0;
  const float (*lights)[4] = nullptr;  // the three point lights
  bool plainScan = false;  // the filler scans all faces even with a tree (benchmarks)
};

// The mesh's faces at their viewVertexPositions (after the screen offset).
RayShadowScene rayShadowScene(const MeshStore& mesh, const float (*lights)[4], bool plainScan = false);

// Builds the tree over the scene's faces for one picture; the frame thread
// calls it after the depth pre-pass and before the raster workers start.
// Without a tree the filler scans all faces; when its memory cannot be had,
// "Memory fail." is shown and the picture has no shadows (the plain scan for
// a small mesh).
void buildRayShadowTree(const RayShadowScene& scene);
// Gives the tree's memory back once the picture is done.
void finishRayShadowTree();

// The shadow test of one light ray: origin the light (fourth lane 0), unit
// direction towards the point, the length of the segment (the filler's ends 1
// unit before the surface point). True when some face other than skipFace is
// hit; the tree search and the plain scan over all faces of the scene in face
// order give the same answer.
bool rayShadowBlocked(__m128 origin, __m128 direction, float length, int32_t skipFace);
bool rayShadowBlockedByScan(__m128 origin, __m128 direction, float length, int32_t skipFace);

// Span filler of mode 22 (context: LitSpanContext with the face being drawn).
void drawRayShadowSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                       const void* context);
