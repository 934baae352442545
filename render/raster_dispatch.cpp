// Raster dispatch: works out the calling worker's screen region and hands
// every face, edge or vertex to the current render mode's rasterizer.
//
// Every worker walks the whole mesh; the work is split by screen area only
// (two row bands for modes 0-8, quadrants for modes 15-22; mode 10 draws the
// whole viewport in one call on the frame thread), so workers never write
// the same pixel. Per face: culling (when on, a face whose view normal
// z has a clear sign bit is skipped, so z = +0 is culled and z = -0 drawn),
// the corners as ScreenPoints and depth words, a band test on the corner rows
// (the rasterizers' own acceptance, done before the mode's attributes are
// looked up), then the mode's attributes and its rasterizer.
#include "render/raster_dispatch.h"

#include <cmath>
#include <cstring>

#include "mesh/mesh_store.h"
#include "render/advanced/draw_line.h"
#include "render/advanced/phong.h"
#include "render/classic_texture_rasterizers.h"
#include "render/draw_flat_triangle_float_z.h"
#include "render/raster_common.h"
#include "render/rasterizers.h"
#include "render/frame_jobs.h"
#include "render/screen.h"

namespace {

struct FaceCorners {
  int32_t vertex[3];
  ScreenPoint point[3];
  int16_t depth[3];
};

inline bool facesAway(const MeshStore& mesh, int32_t f) {
  uint32_t bits;
  std::memcpy(&bits, &mesh.viewFaceNormals[f].z, sizeof bits);
  return (bits & 0x80000000u) == 0;
}

// The face's corners; false when the face has nothing to draw in the band
// (or a corner is not finite: such faces are not drawn).
inline bool loadCorners(const MeshStore& mesh, int32_t f, const ScreenRegion& region, FaceCorners* c) {
  const Face& face = mesh.faceVertices[f];
  if (!finiteCorners(mesh.viewVertexPositions, face)) return false;
  c->vertex[0] = face.a;
  c->vertex[1] = face.b;
  c->vertex[2] = face.c;
  int32_t top = 32767, bottom = -32768;
  for (int i = 0; i < 3; ++i) {
    const Vec3& p = mesh.viewVertexPositions[c->vertex[i]];
    c->point[i] = packScreenPoint(p.x, p.y);
    c->depth[i] = depthWord(p.z);
    const int32_t y = screenY(c->point[i]);
    top = y < top ? y : top;
    bottom = y > bottom ? y : bottom;
  }
  return triangleMeetsBand(top, bottom, region.yStart, region.yEnd);
}

// Face colour of modes 1 and 10: the shade texel of the mean of the corners'
// view normals (x and y; the sum of three divided by 3 at extended precision,
// not renormalised), top byte 0xFF.
inline uint32_t averagedShadeColour(const MeshStore& mesh, const FaceCorners& c) {
  const Vec3& n0 = mesh.viewVertexNormals[c.vertex[0]];
  const Vec3& n1 = mesh.viewVertexNormals[c.vertex[1]];
  const Vec3& n2 = mesh.viewVertexNormals[c.vertex[2]];
  const long double x = ((long double)n0.x + n1.x + n2.x) / 3.0L;
  const long double y = ((long double)n0.y + n1.y + n2.y) / 3.0L;
  const uint32_t u = (uint32_t)lrintl(x * 255.0L + 255.0L);
  const uint32_t v = (uint32_t)lrintl(y * 255.0L + 255.0L);
  return screen.shadeMap[(v * 512u + u) & 0x3FFFFu] | 0xFF000000u;
}

template <typename Body>
inline void forEachFace(const MeshStore& mesh, bool cull, const ScreenRegion& region, Body body) {
  FaceCorners c;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (cull && facesAway(mesh, f)) continue;
    if (!loadCorners(mesh, f, region, &c)) continue;
    body(c);
  }
}

// Mode 1.
void drawFlatFaces(const MeshStore& mesh, bool cull, const ScreenRegion& region) {
  forEachFace(mesh, cull, region, [&](const FaceCorners& c) {
    drawFlatTriangle(c.point[0], c.point[1], c.point[2], c.depth[0], c.depth[1], c.depth[2], averagedShadeColour(mesh, c),
                     region.yStart, region.yEnd);
  });
}

// The point-light colour is a function of the vertex alone, and a vertex is
// a corner of several faces: each band worker keeps the colours it has
// worked out this frame, tagged with the frame number (without its cache
// the colour is worked out for every corner, the same values).
inline void cachedSpotLightColour(const MeshStore& mesh, uint64_t* cache, uint64_t frame, int32_t v, GouraudCorner* corner) {
  if (cache == nullptr) {
    setSpotLightColour(mesh.viewVertexPositions[v], mesh.viewVertexNormals[v], corner);
    return;
  }
  uint64_t& entry = cache[(size_t)v];
  if ((entry >> 32) != frame) {
    setSpotLightColour(mesh.viewVertexPositions[v], mesh.viewVertexNormals[v], corner);
    entry = (frame << 32) | ((uint64_t)corner->red << 16) | ((uint64_t)corner->green << 8) | corner->blue;
    return;
  }
  corner->blue = entry & 0xFF;
  corner->green = (entry >> 8) & 0xFF;
  corner->red = (entry >> 16) & 0xFF;
}

// Mode 2: corner colours from shadeMap by the vertex normals; mode 0: from
// the point light.
void drawGouraudFaces(const MeshStore& mesh, bool cull, const ScreenRegion& region, bool spotLight, int workerIndex) {
  uint64_t frame = 0;
  uint64_t* cache = spotLight ? spotColourCache(workerIndex, &frame) : nullptr;
  forEachFace(mesh, cull, region, [&](const FaceCorners& c) {
    GouraudCorner corner[3];
    for (int i = 0; i < 3; ++i) {
      corner[i].point = c.point[i];
      corner[i].depth = c.depth[i];
      const Vec3& n = mesh.viewVertexNormals[c.vertex[i]];
      if (spotLight) {
        cachedSpotLightColour(mesh, cache, frame, c.vertex[i], &corner[i]);
      } else {
        const uint32_t texel = screen.shadeMap[shadeTexelIndex(n.x, n.y)];
        corner[i].blue = texel & 0xFF;
        corner[i].green = (texel >> 8) & 0xFF;
        corner[i].red = (texel >> 16) & 0xFF;
      }
    }
    drawGouraudTriangle(corner[0], corner[1], corner[2], region.yStart, region.yEnd);
  });
}

// Mode 3: envMap by the (u, v) of the vertex normals; mode 5: texture by the
// vertex texture coordinates.
void drawTexturedFaces(const MeshStore& mesh, bool cull, const ScreenRegion& region, bool environment) {
  const uint32_t* image = environment ? screen.envMap : screen.texture;
  forEachFace(mesh, cull, region, [&](const FaceCorners& c) {
    TexturedCorner corner[3];
    for (int i = 0; i < 3; ++i) {
      corner[i].point = c.point[i];
      corner[i].depth = c.depth[i];
      if (environment) {
        const Vec3& n = mesh.viewVertexNormals[c.vertex[i]];
        corner[i].texCoords = normalTexCoords(n.x, n.y);
      } else {
        corner[i].texCoords = mesh.vertexTexCoords[c.vertex[i]];
      }
    }
    drawTexturedTriangle(corner[0], corner[1], corner[2], image, region.yStart, region.yEnd);
  });
}

// Modes 4, 7 and 8: environment coordinates from the vertex normals and the
// vertex texture coordinates (mode 8 reads them for the height field and for
// the texture alike).
void drawBumpFaces(const MeshStore& mesh, bool cull, const ScreenRegion& region, int mode) {
  forEachFace(mesh, cull, region, [&](const FaceCorners& c) {
    BumpTexturedCorner corner[3];
    for (int i = 0; i < 3; ++i) {
      const Vec3& n = mesh.viewVertexNormals[c.vertex[i]];
      corner[i].point = c.point[i];
      corner[i].depth = c.depth[i];
      corner[i].envCoords = normalTexCoords(n.x, n.y);
      corner[i].bumpCoords = corner[i].texCoords = mesh.vertexTexCoords[c.vertex[i]];
    }
    if (mode == 8) {
      drawBumpTexturedTriangle(corner[0], corner[1], corner[2], screen.envMap, screen.bumpMap, screen.texture, region.yStart,
                               region.yEnd);
      return;
    }
    BumpCorner bump[3];
    for (int i = 0; i < 3; ++i)
      bump[i] = BumpCorner{corner[i].point, corner[i].depth, corner[i].texCoords, corner[i].envCoords};
    if (mode == 4)
      drawBumpTriangle(bump[0], bump[1], bump[2], screen.envMap, screen.bumpMap, region.yStart, region.yEnd);
    else
      drawDoubleTexturedTriangle(bump[0], bump[1], bump[2], screen.envMap, screen.texture, region.yStart, region.yEnd);
  });
}

// Mode 6: shade colours of the vertex normals and the vertex texture
// coordinates.
void drawGouraudTexturedFaces(const MeshStore& mesh, bool cull, const ScreenRegion& region) {
  forEachFace(mesh, cull, region, [&](const FaceCorners& c) {
    GouraudTexturedCorner corner[3];
    for (int i = 0; i < 3; ++i) {
      const Vec3& n = mesh.viewVertexNormals[c.vertex[i]];
      const uint32_t texel = screen.shadeMap[shadeTexelIndex(n.x, n.y)];
      corner[i].point = c.point[i];
      corner[i].depth = c.depth[i];
      corner[i].blue = texel & 0xFF;
      corner[i].green = (texel >> 8) & 0xFF;
      corner[i].red = (texel >> 16) & 0xFF;
      corner[i].texCoords = mesh.vertexTexCoords[c.vertex[i]];
    }
    drawGouraudTexturedTriangle(corner[0], corner[1], corner[2], screen.texture, region.yStart, region.yEnd);
  });
}

// Mode 10: one call over the whole viewport, float depths, the face colour
// of mode 1.
void drawFlatFloatDepthFaces(const MeshStore& mesh, bool cull) {
  const ScreenRegion whole{0, (int16_t)screen.viewHeight, 0, (int16_t)screen.viewWidth};
  float* depth = reinterpret_cast<float*>(screen.depthBuffer);
  forEachFace(mesh, cull, whole, [&](const FaceCorners& c) {
    drawFlatTriangleFloatZ(c.point[0], c.point[1], c.point[2], mesh.viewVertexPositions[c.vertex[0]].z,
                           mesh.viewVertexPositions[c.vertex[1]].z, mesh.viewVertexPositions[c.vertex[2]].z,
                           averagedShadeColour(mesh, c), screen.viewWidth, screen.viewHeight, screen.frameBuffer, depth);
  });
}

// Mode 14: every vertex inside the viewport becomes a white pixel; no depth
// test, no culling, no region.
void drawNodes(const MeshStore& mesh) {
  const int32_t w = screen.viewWidth, h = screen.viewHeight;
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const ScreenPoint p = packScreenPoint(mesh.viewVertexPositions[i].x, mesh.viewVertexPositions[i].y);
    const int32_t x = screenX(p), y = screenY(p);
    if (x >= 0 && x < w && y >= 0 && y < h) screen.frameBuffer[(size_t)y * w + x] = 0x00FFFFFF;
  }
}

ScreenRegion bandOf(int workerIndex) {
  const int16_t half = (int16_t)(screen.viewHeight / 2);
  return ScreenRegion{(int16_t)(workerIndex * half), (int16_t)((workerIndex + 1) * half), 0, (int16_t)screen.viewWidth};
}

}  // namespace

void rasterizeRegion(const FrameInput& input, int workerIndex) {
  const int mode = input.settings.mode;
  if (mode >= 15) { rasterizeQuadrantModes(input, workerIndex); return; }
  // The store's counts and array pointers, once for the whole walk.
  const MeshStore mesh = input.mesh;
  const bool cull = input.settings.culling;
  switch (mode) {
    case 0:
      drawSpotLightSceneBand(mesh, bandOf(workerIndex).yStart, bandOf(workerIndex).yEnd);
      drawGouraudFaces(mesh, cull, bandOf(workerIndex), true, workerIndex);
      break;
    case 1:
      drawFlatFaces(mesh, cull, bandOf(workerIndex));
      break;
    case 2:
      drawGouraudFaces(mesh, cull, bandOf(workerIndex), false, workerIndex);
      break;
    case 3:
      drawTexturedFaces(mesh, cull, bandOf(workerIndex), true);
      break;
    case 5:
      drawTexturedFaces(mesh, cull, bandOf(workerIndex), false);
      break;
    case 4:  // bump mapping
    case 7:  // double texture
    case 8:  // bump and texture
      drawBumpFaces(mesh, cull, bandOf(workerIndex), mode);
      break;
    case 6:
      drawGouraudTexturedFaces(mesh, cull, bandOf(workerIndex));
      break;
    case 9:
    case 11:
    case 12:
    case 13:
      drawLineMode(mesh, mode);
      break;
    case 10:  // flat shading with a float depth buffer: the whole viewport
      drawFlatFloatDepthFaces(mesh, cull);
      break;
    case 14:
      drawNodes(mesh);
      break;
    default:  // 15 .. 22 are drawn by rasterizeQuadrantModes
      break;
  }
}
