// Raster dispatch: works out the calling worker's screen region and hands
// every face, edge or vertex to the current render mode's rasterizer.
//
// Every worker walks the whole mesh; the work is split by screen area only
// (two row bands for modes 0-8, 10, the line modes 9, 11-13 and the nodes
// of mode 14, quadrants for modes 15-22), so workers never write the same
// pixel. Per face: culling (when on, a face whose view normal z has a clear
// sign bit is skipped, so z = +0 is culled and z = -0 drawn), the corners as
// ScreenPoints and depth words, a band test on the corner rows (the
// rasterizers' own acceptance, done before the mode's attributes are looked
// up), then the mode's attributes and its rasterizer. The corners come from
// the worker's run of vertex corners (render/vertex_corners.h). When the
// frame leaves the clears to the band workers, a band of modes 0-8 and 10 is
// cleared and drawn strip by strip (see drawClassicBand).
#include "render/raster_dispatch.h"

#include <cmath>
#include <cstring>

#include "mesh/mesh_store.h"
#include "render/advanced/draw_line.h"
#include "render/advanced/phong.h"
#include "render/classic_texture_rasterizers.h"
#include "render/draw_flat_triangle_float_z.h"
#include "render/clear_view.h"
#include "render/raster_common.h"
#include "render/rasterizers.h"
#include "render/frame_jobs.h"
#include "render/render_modes.h"
#include "render/screen.h"
#include "render/vertex_corners.h"

namespace {

struct FaceCorners {
  int32_t vertex[3];
  ScreenPoint point[3];
  int16_t depth[3];
  int16_t top, bottom;  // the rows of the highest and the lowest corner
};

inline bool facesAway(const MeshStore& mesh, int32_t f) {
  uint32_t bits;
  std::memcpy(&bits, &mesh.viewFaceNormals[f].z, sizeof bits);
  return (bits & 0x80000000u) == 0;
}

// The face's corners; false when the face has nothing to draw in the band.
inline bool loadCorners(const Face& face, const VertexCorner corner[3], const ScreenRegion& region, FaceCorners* c) {
  c->vertex[0] = face.a;
  c->vertex[1] = face.b;
  c->vertex[2] = face.c;
  int32_t top = 32767, bottom = -32768;
  for (int i = 0; i < 3; ++i) {
    c->point[i] = corner[i].point;
    c->depth[i] = corner[i].depth;
    const int32_t y = screenY(c->point[i]);
    top = y < top ? y : top;
    bottom = y > bottom ? y : bottom;
  }
  c->top = (int16_t)top;
  c->bottom = (int16_t)bottom;
  return triangleMeetsBand(top, bottom, region.yStart, region.yEnd);
}

// body(corners) for each face of the mesh, in face order, that is not culled,
// has finite corners and has something to draw in the region; the corners
// from the worker's run, or converted face by face without one.
template <typename Body>
inline void forEachRegionFace(const MeshStore& mesh, bool cull, const VertexCorner* corners, const ScreenRegion& region,
                              Body body) {
  FaceCorners c;
  forEachFaceCorners(
      mesh, corners, [&](int32_t f) { return cull && facesAway(mesh, f); },
      [&](int32_t, const Face& face, const VertexCorner& a, const VertexCorner& b, const VertexCorner& d) {
        const VertexCorner corner[3] = {a, b, d};
        if (loadCorners(face, corner, region, &c)) body(c);
      });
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

// The faces a region's drawing visits, in face order: every face of the mesh
// (culled and its corners loaded here), or the faces listed for a strip of a
// band, out of the band's faces gathered once (already culled and loaded).
struct FaceSource {
  const MeshStore& mesh;
  bool cull;
  ScreenRegion region;
  const VertexCorner* corners = nullptr;  // the worker's run, or nullptr
  const FaceCorners* gathered = nullptr;
  const uint32_t* listed = nullptr;
  int32_t listedCount = 0;
  // Mode 0 with strips: the mesh's faces whose shadows the strip draws.
  const uint32_t* shadowListed = nullptr;
  int32_t shadowListedCount = 0;
  // Modes 4 and 8: the height field's slope table.
  const uint32_t* bumpSlopes = nullptr;
  // Mode 0: the rows hold the ground already (restoreGroundRows).
  bool groundRestored = false;
};

template <typename Body>
inline void forEachFace(const FaceSource& source, Body body) {
  if (source.gathered) {
    for (int32_t i = 0; i < source.listedCount; ++i) body(source.gathered[source.listed[i]]);
    return;
  }
  forEachRegionFace(source.mesh, source.cull, source.corners, source.region, body);
}

// Mode 1.
void drawFlatFaces(const FaceSource& faces) {
  const MeshStore& mesh = faces.mesh;
  const ScreenRegion& region = faces.region;
  forEachFace(faces, [&](const FaceCorners& c) {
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
void drawGouraudFaces(const FaceSource& faces, bool spotLight, int workerIndex) {
  const MeshStore& mesh = faces.mesh;
  const ScreenRegion& region = faces.region;
  uint64_t frame = 0;
  uint64_t* cache = spotLight ? spotColourCache(workerIndex, &frame) : nullptr;
  forEachFace(faces, [&](const FaceCorners& c) {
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
void drawTexturedFaces(const FaceSource& faces, bool environment) {
  const MeshStore& mesh = faces.mesh;
  const ScreenRegion& region = faces.region;
  const uint32_t* image = environment ? screen.envMap : screen.texture;
  forEachFace(faces, [&](const FaceCorners& c) {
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
void drawBumpFaces(const FaceSource& faces, int mode) {
  const MeshStore& mesh = faces.mesh;
  const ScreenRegion& region = faces.region;
  forEachFace(faces, [&](const FaceCorners& c) {
    BumpTexturedCorner corner[3];
    for (int i = 0; i < 3; ++i) {
      const Vec3& n = mesh.viewVertexNormals[c.vertex[i]];
      corner[i].point = c.point[i];
      corner[i].depth = c.depth[i];
      corner[i].envCoords = normalTexCoords(n.x, n.y);
      corner[i].bumpCoords = corner[i].texCoords = mesh.vertexTexCoords[c.vertex[i]];
    }
    if (mode == 8) {
      drawBumpTexturedTriangle(corner[0], corner[1], corner[2], screen.envMap, faces.bumpSlopes, screen.texture,
                               region.yStart, region.yEnd);
      return;
    }
    BumpCorner bump[3];
    for (int i = 0; i < 3; ++i)
      bump[i] = BumpCorner{corner[i].point, corner[i].depth, corner[i].texCoords, corner[i].envCoords};
    if (mode == 4)
      drawBumpTriangle(bump[0], bump[1], bump[2], screen.envMap, faces.bumpSlopes, region.yStart, region.yEnd);
    else
      drawDoubleTexturedTriangle(bump[0], bump[1], bump[2], screen.envMap, screen.texture, region.yStart, region.yEnd);
  });
}

// Mode 6: shade colours of the vertex normals and the vertex texture
// coordinates.
void drawGouraudTexturedFaces(const FaceSource& faces) {
  const MeshStore& mesh = faces.mesh;
  const ScreenRegion& region = faces.region;
  forEachFace(faces, [&](const FaceCorners& c) {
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

// Mode 10: float depths, the face colour of mode 1, the region's rows of
// the viewport.
void drawFlatFloatDepthFaces(const FaceSource& faces) {
  const MeshStore& mesh = faces.mesh;
  const ScreenRegion& region = faces.region;
  float* depth = reinterpret_cast<float*>(screen.depthBuffer);
  forEachFace(faces, [&](const FaceCorners& c) {
    drawFlatTriangleFloatZ(c.point[0], c.point[1], c.point[2], mesh.viewVertexPositions[c.vertex[0]].z,
                           mesh.viewVertexPositions[c.vertex[1]].z, mesh.viewVertexPositions[c.vertex[2]].z,
                           averagedShadeColour(mesh, c), screen.viewWidth, screen.viewHeight, screen.frameBuffer, depth,
                           region.yStart, region.yEnd);
  });
}

// Mode 14: every vertex inside the viewport becomes a white pixel, here the
// ones in `rows`; no depth test, no culling. Every pixel gets the same
// colour, so the bands together draw what one pass over all rows draws.
void drawNodes(const MeshStore& mesh, LineRows rows) {
  const int32_t w = screen.viewWidth, h = screen.viewHeight;
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const ScreenPoint p = packScreenPoint(mesh.viewVertexPositions[i].x, mesh.viewVertexPositions[i].y);
    const int32_t x = screenX(p), y = screenY(p);
    if (x >= 0 && x < w && y >= 0 && y < h && rows.holds(y)) screen.frameBuffer[(size_t)y * w + x] = 0x00FFFFFF;
  }
}

ScreenRegion bandOf(int workerIndex) {
  const int16_t half = (int16_t)(screen.viewHeight / 2);
  return ScreenRegion{(int16_t)(workerIndex * half), (int16_t)((workerIndex + 1) * half), 0, (int16_t)screen.viewWidth};
}

// The end of the rows band worker i clears: its band's, and for the lower
// band the viewport's, which takes in the row an odd height leaves below
// the bands.
int32_t bandClearEnd(int workerIndex, const ScreenRegion& band) {
  return workerIndex == 1 ? screen.viewHeight : band.yEnd;
}

// Modes 0-8 and 10: the faces of one region (a band, or one strip of it).
void drawClassicRegion(const FaceSource& faces, int mode, int workerIndex) {
  switch (mode) {
    case 0:
      drawSpotLightSceneBand(faces.mesh, faces.region.yStart, faces.region.yEnd, faces.shadowListed,
                             faces.shadowListedCount, faces.groundRestored);
      drawGouraudFaces(faces, true, workerIndex);
      break;
    case 1: drawFlatFaces(faces); break;
    case 2: drawGouraudFaces(faces, false, workerIndex); break;
    case 3: drawTexturedFaces(faces, true); break;
    case 5: drawTexturedFaces(faces, false); break;
    case 4:  // bump mapping
    case 7:  // double texture
    case 8:  // bump and texture
      drawBumpFaces(faces, mode);
      break;
    case 6: drawGouraudTexturedFaces(faces); break;
    case 10: drawFlatFloatDepthFaces(faces); break;
    default: break;
  }
}

// A band drawn strip by strip, when the raster stage clears its own rows:
// each strip is cleared through the cache and drawn at once, so the drawing
// finds the strip's picture and depth rows in the cache rather than in
// memory (a strip of both buffers is sized to stay in a core's own cache).
// The band's faces are gathered once (culled, corners loaded, in face
// order), and each strip lists, in face order, the faces whose rows meet it
// by the rasterizers' own band test, so every pixel sees the same faces in
// the same order as when the band is drawn whole. Mode 0 lists the faces'
// shadow triangles by strip the same way, by their rows on the ground. A
// mesh whose faces do not fit the lists has its band cleared whole and drawn
// whole.
constexpr int32_t stripFaceLimit = 1 << 16;
constexpr int32_t stripListLimit = 1 << 18;
constexpr int32_t stripCountLimit = 64;
constexpr int32_t stripBytes = 192 * 1024;  // picture and depth rows of one strip

// Items listed by strip: strip k lists listed[first[k] .. first[k + 1]).
struct StripLists {
  int32_t first[stripCountLimit + 1];
  uint32_t listed[stripListLimit];

  const uint32_t* items(int32_t k) const { return listed + first[k]; }
  int32_t itemCount(int32_t k) const { return first[k + 1] - first[k]; }
};

struct BandStrips {
  int32_t rows = 0, count = 0;
  FaceCorners faces[stripFaceLimit];
  StripLists faceLists;    // indices into faces
  StripLists shadowLists;  // mode 0: face indices of the mesh
};
BandStrips bandStrips[2];  // each band worker's own

// The strips of `band` that rows top .. bottom meet: [*from, *to].
inline void stripsOfRows(int32_t top, int32_t bottom, const ScreenRegion& band, const BandStrips& s, int32_t* from,
                         int32_t* to) {
  top = top > band.yStart ? top : band.yStart;
  bottom = bottom < band.yEnd - 1 ? bottom : band.yEnd - 1;
  *from = (top - band.yStart) / s.rows;
  *to = bottom < top ? *from : (bottom - band.yStart) / s.rows;
}

// Strip k of `band`: its rows, with the band's columns.
inline ScreenRegion stripOf(const ScreenRegion& band, const BandStrips& s, int32_t k) {
  const int32_t start = band.yStart + k * s.rows;
  const int32_t end = start + s.rows < band.yEnd ? start + s.rows : band.yEnd;
  return ScreenRegion{(int16_t)start, (int16_t)end, band.xStart, band.xEnd};
}

inline bool rowsMeetStrip(int32_t top, int32_t bottom, const ScreenRegion& band, const BandStrips& s, int32_t k) {
  const ScreenRegion strip = stripOf(band, s, k);
  return triangleMeetsBand(top, bottom, strip.yStart, strip.yEnd);
}

// Lists items 0 .. count - 1, in order, under the strips their rows meet;
// rows(i, &top, &bottom) gives item i's rows (false: the item is not
// listed). False when the lists do not fit.
template <typename Rows>
bool listByStrip(int32_t count, Rows rows, const ScreenRegion& band, const BandStrips& s, StripLists* lists) {
  for (int32_t k = 0; k <= s.count; ++k) lists->first[k] = 0;
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t top, bottom, from, to;
    if (!rows(i, &top, &bottom)) continue;
    stripsOfRows(top, bottom, band, s, &from, &to);
    for (int32_t k = from; k <= to; ++k)
      if (rowsMeetStrip(top, bottom, band, s, k)) ++lists->first[k + 1], ++total;
  }
  if (total > stripListLimit) return false;
  for (int32_t k = 0; k < s.count; ++k) lists->first[k + 1] += lists->first[k];
  int32_t next[stripCountLimit];
  for (int32_t k = 0; k < s.count; ++k) next[k] = lists->first[k];
  for (int32_t i = 0; i < count; ++i) {
    int32_t top, bottom, from, to;
    if (!rows(i, &top, &bottom)) continue;
    stripsOfRows(top, bottom, band, s, &from, &to);
    for (int32_t k = from; k <= to; ++k)
      if (rowsMeetStrip(top, bottom, band, s, k)) lists->listed[next[k]++] = (uint32_t)i;
  }
  return true;
}

// Gathers the band's faces and lists them by strip (and in mode 0 their
// shadows); false when the band is too short for strips or its faces do not
// fit.
bool gatherStrips(const MeshStore& mesh, bool cull, const VertexCorner* corners, bool shadows, const ScreenRegion& band,
                  BandStrips* s) {
  const int32_t bandRows = band.yEnd - band.yStart;
  const int32_t width = screen.viewWidth > 0 ? screen.viewWidth : 1;
  s->rows = stripBytes / (8 * width);
  if (s->rows < 8) s->rows = 8;
  if (s->rows * stripCountLimit < bandRows) s->rows = (bandRows + stripCountLimit - 1) / stripCountLimit;
  s->count = (bandRows + s->rows - 1) / s->rows;
  if (s->count < 2 || mesh.faceCount > stripFaceLimit) return false;
  int32_t gathered = 0;
  forEachRegionFace(mesh, cull, corners, band, [&](const FaceCorners& c) { s->faces[gathered++] = c; });
  const auto faceRows = [&](int32_t i, int32_t* top, int32_t* bottom) {
    *top = s->faces[i].top;
    *bottom = s->faces[i].bottom;
    return true;
  };
  if (!listByStrip(gathered, faceRows, band, *s, &s->faceLists)) return false;
  if (!shadows) return true;
  const auto shadowRows = [&](int32_t f, int32_t* top, int32_t* bottom) {
    return shadowTriangleRows(mesh, f, top, bottom);
  };
  return listByStrip(mesh.faceCount, shadowRows, band, *s, &s->shadowLists);
}

void drawClassicBand(const FrameInput& input, int workerIndex) {
  // The store's counts and array pointers, once for the whole walk.
  const MeshStore mesh = input.mesh;
  const int mode = input.settings.mode;
  const bool cull = input.settings.culling;
  const ScreenRegion band = bandOf(workerIndex);
  const VertexCorner* corners = workerVertexCorners(mesh, workerIndex);
  const RenderModeTraits& traits = renderModeTraits[mode];
  const uint32_t* slopes = input.bumpSlopes;
  FaceSource whole{mesh, cull, band, corners};
  whole.bumpSlopes = slopes;
  if (!input.rasterClears) {
    drawClassicRegion(whole, mode, workerIndex);
    return;
  }
  const int32_t clearEnd = bandClearEnd(workerIndex, band);
  BandStrips& s = bandStrips[workerIndex];
  if (!input.settings.bandStrips || !gatherStrips(mesh, cull, corners, mode == 0, band, &s)) {
    whole.groundRestored = mode == 0 && restoreGroundRows(band.yStart, clearEnd);
    if (!whole.groundRestored) clearViewRows(traits, true, band.yStart, clearEnd, ClearStores::streaming);
    drawClassicRegion(whole, mode, workerIndex);
    return;
  }
  for (int32_t k = 0; k < s.count; ++k) {
    const ScreenRegion strip = stripOf(band, s, k);
    const int32_t stripClearEnd = k == s.count - 1 ? clearEnd : strip.yEnd;
    FaceSource source{mesh, cull, strip, nullptr, s.faces, s.faceLists.items(k), s.faceLists.itemCount(k)};
    source.bumpSlopes = slopes;
    source.groundRestored = mode == 0 && restoreGroundRows(strip.yStart, stripClearEnd);
    if (!source.groundRestored) clearViewRows(traits, true, strip.yStart, stripClearEnd, ClearStores::cached);
    if (mode == 0) {
      source.shadowListed = s.shadowLists.items(k);
      source.shadowListedCount = s.shadowLists.itemCount(k);
    }
    drawClassicRegion(source, mode, workerIndex);
  }
}

// Modes 9, 11, 12, 13 and 14: the band's rows cleared through the caches
// (the lines then test and write cells all over the band, the nodes write
// them), then every edge's (vertex's) pixels in those rows.
void drawLineBand(const FrameInput& input, int workerIndex) {
  // The store's counts and array pointers, once for the whole walk.
  const MeshStore mesh = input.mesh;
  const int mode = input.settings.mode;
  const ScreenRegion band = bandOf(workerIndex);
  const int32_t end = bandClearEnd(workerIndex, band);
  if (input.rasterClears) clearViewRows(renderModeTraits[mode], true, band.yStart, end, ClearStores::cached);
  if (mode == 14)
    drawNodes(mesh, LineRows{band.yStart, end});
  else
    drawLineMode(mesh, mode, LineRows{band.yStart, end}, workerLineEnds(mesh, workerIndex));
}

}  // namespace

void rasterizeRegion(const FrameInput& input, int workerIndex) {
  const int mode = input.settings.mode;
  if (mode >= 15) { rasterizeQuadrantModes(input, workerIndex); return; }
  if (mode <= 8 || mode == 10) { drawClassicBand(input, workerIndex); return; }
  drawLineBand(input, workerIndex);
}
