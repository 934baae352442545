// The raster stage of the per-pixel lit modes 15-19, 21 and 22: worker i owns
// screen quadrant i and walks every face of the mesh in order, skipping back
// faces (view normal z with a clear sign bit) when culling is on. A face
// whose bounding box misses the quadrant is dropped before its attributes
// are gathered (its corner points come from the worker's run of vertex
// corners, render/vertex_corners.h); the others get their corners
// (ScreenPoint, float depth, view normal, and in modes 16, 18, 19 and 21 the
// texture coordinates as floats) and go to the mode's walk and span filler.
// In the modes without a depth pre-pass, each worker first clears its
// quadrant (when the frame leaves the clears to the raster stage).
#include <cstring>

#include "mesh/mesh_store.h"
#include "render/advanced/phong.h"
#include "render/advanced/phong_batch.h"
#include "render/advanced/ray_shadow_span.h"
#include "render/clear_view.h"
#include "render/render_modes.h"
#include "render/vertex_corners.h"

namespace {

inline bool facesAway(const MeshStore& mesh, int32_t f) {
  uint32_t bits;
  std::memcpy(&bits, &mesh.viewFaceNormals[f].z, sizeof bits);
  return (bits & 0x80000000u) == 0;
}

inline void loadCorner(const MeshStore& mesh, int32_t v, ScreenPoint point, bool textured, PhongCorner* c) {
  c->point = point;
  c->normal = loadVec3(&mesh.viewVertexNormals[v].x);
  if (textured) {
    const uint32_t uv = mesh.vertexTexCoords[v];
    c->values = _mm_setr_ps(mesh.viewVertexPositions[v].z, (float)(uv & 0xFFFF), (float)(uv >> 16), 0.0f);
  } else {
    c->values = _mm_setr_ps(mesh.viewVertexPositions[v].z, 0.0f, 0.0f, 0.0f);
  }
}

}  // namespace

ScreenRegion quadrantRegion(int workerIndex) {
  const int16_t halfW = (int16_t)(screen.viewWidth / 2), halfH = (int16_t)(screen.viewHeight / 2);
  const int16_t row = (int16_t)(workerIndex / 2), column = (int16_t)(workerIndex % 2);
  return ScreenRegion{(int16_t)(row * halfH), (int16_t)((row + 1) * halfH), (int16_t)(column * halfW),
                      (int16_t)((column + 1) * halfW)};
}

void rasterizeQuadrantModes(const FrameInput& input, int workerIndex) {
  const int mode = input.settings.mode;
  PhongSpanFiller fill;
  bool textured = false;
  switch (mode) {
    case 15: fill = drawPhongSpan; break;
    case 16: fill = drawTexturedPhongSpan; textured = true; break;
    case 17: fill = drawGlassSpan; break;
    case 18: fill = drawGlassTexturedSpan; textured = true; break;
    case 19: fill = drawWeightedSpan; textured = true; break;
    case 21: fill = drawFurSpan; textured = true; break;
    case 22: fill = drawRayShadowSpan; break;
    default: return;
  }
  const ScreenRegion region = quadrantRegion(workerIndex);
  // The viewport's width and height are even, so the quadrants cover it.
  if (input.rasterClears)
    clearViewBlock(renderModeTraits[mode], true, region.yStart, region.yEnd, region.xStart, region.xEnd,
                   ClearStores::streaming);
  BatchLights lights;
  loadBatchLights(&lights);
  LitSpanContext context{&lights, 0};
  const bool cull = input.settings.culling;
  // The store's counts and array pointers, once for the whole walk.
  const MeshStore mesh = input.mesh;
  forEachFaceCorners(
      mesh, workerVertexCorners(mesh, workerIndex), [&](int32_t f) { return cull && facesAway(mesh, f); },
      [&](int32_t f, const Face& face, const VertexCorner& a, const VertexCorner& b, const VertexCorner& c) {
        if (!triangleMeetsRegion(a.point, b.point, c.point, region)) return;
        PhongCorner corner[3];
        loadCorner(mesh, face.a, a.point, textured, &corner[0]);
        loadCorner(mesh, face.b, b.point, textured, &corner[1]);
        loadCorner(mesh, face.c, c.point, textured, &corner[2]);
        // drawPhongTriangle, drawTexturedPhongTriangle and drawFurTriangle
        // are this one walk (the untextured modes carry u = v = 0).
        context.face = f;  // mode 22's shadow test skips the face being drawn
        walkPhongTriangle(corner[0], corner[1], corner[2], region, fill, &context);
      });
}
