// Mode 0, "Shadow + spot light": the point light's colour at the corners, and
// the scene drawn before the faces — a textured ground behind everything and
// the object's shadow on it.
//
// Corner colour: with l the unit vector from the corner to the light (both in
// screen coordinates), d = max(n.l, 0) and s = d^32, each channel is
// A + B d + C s from light 0's weights, limited to 255 and rounded; the
// weights' first channel gives green, the second red, the third blue.
//
// Shadow: a view-space point p (centred on the origin) is projected through
// the light at P0 onto the ground plane of lightDirection L:
// dn = (p - P0) / |p - P0| (approximate reciprocal square root), s = (L.p) dn
// + (L.dn) p, and the screen position is s rounded plus the viewport centre.
// Each vertex is projected once per frame, before the screen offset; the
// ground and the shadow are then drawn by the two raster workers, each in its
// own half of the rows before its faces, which gives the picture of one pass
// over all rows (a pixel is darkened once, whichever triangles cover it, and
// the ground's depth is the same everywhere). Faces with a corner that is not
// finite cast no shadow.
//
// The per-vertex arrays of the mode (the projected shadow points and each
// band worker's corner-colour cache) are one block of page memory, taken on
// the frame thread before the workers start and kept while frames of this
// mode follow; frames of other modes give it back. When it cannot be had the
// frame shows "Memory fail." (once, until the block is had again) and is
// drawn without the shadow, the corner colours worked out afresh per corner.
//
// The ground is the same picture in every frame while the viewport and the
// texture stay the same. When the raster stage clears its own rows, the
// frame thread draws the ground once into the cleared buffers and keeps the
// picture (and the one depth it leaves over rows 1 .. H - 1, columns 1 ..
// W - 1, with the texture it was drawn from); the band workers then copy its
// rows where they would clear them and draw the ground. The copy is checked
// against the texture every frame (one comparison of the 512 x 512 texels)
// and drawn again when it differs. Without its page memory, or when the
// ground's depths are not that one rectangle, the ground is drawn as before.
#include <immintrin.h>

#include <cstring>

#include "platform/platform.h"
#include "render/frame_stages.h"
#include "render/lights.h"
#include "render/rasterizers.h"
#include "render/transform.h"
#include "core/fill_words.h"
#include "core/kept_copy.h"
#include "core/vecmath.h"
#include "render/screen.h"

namespace {

constexpr int16_t groundDepth = 5500;
constexpr uint32_t shadowDarkening = 0xFFAFAFAF;

inline uint32_t texel(int u, int v) { return ((uint32_t)v << 16) | (uint32_t)u; }

inline uint16_t channel(uint16_t a, uint16_t b, uint16_t c, float d, float s) {
  float k = (float)a + (float)b * d + (float)c * s;
  if (k > 255.0f) k = 255.0f;
  return (uint16_t)_mm_cvtss_si32(_mm_set_ss(k));
}

struct SpotLightArrays {
  void* memory = nullptr;
  size_t bytes = 0;
  int32_t vertices = 0;         // room for this many vertices
  bool ready = false;           // this frame has its arrays
  bool failureShown = false;    // "Memory fail." shown since the last success
  bool anyNotFinite = false;    // some vertex is set aside: its faces cast no shadow
  uint64_t frame = 0;           // tag of this frame's cache entries
  ScreenPoint* shadowPoints = nullptr;
  uint64_t* colourCache[2] = {};
};
SpotLightArrays arrays;

size_t cacheOffset(int32_t vertices) { return ((size_t)vertices * 4 + 4 + 15) & ~(size_t)15; }
size_t blockBytes(int32_t vertices) { return cacheOffset(vertices) + (size_t)vertices * 16 + 16; }

// The block for the current vertex count: kept when it is large enough,
// otherwise had anew (zero-filled, so no cache entry carries a frame tag).
bool takeArrays(int32_t vertexCount) {
  const int32_t vertices = vertexCount > 0 ? vertexCount : 0;
  if (arrays.memory == nullptr || arrays.vertices < vertices) {
    releaseSpotLightScene();
    const size_t bytes = blockBytes(vertices);
    void* memory = pageAlloc(bytes);
    if (memory == nullptr) return false;
    arrays.memory = memory;
    arrays.bytes = bytes;
    arrays.vertices = vertices;
    arrays.frame = 0;
  }
  uint8_t* base = static_cast<uint8_t*>(arrays.memory);
  arrays.shadowPoints = reinterpret_cast<ScreenPoint*>(base);
  uint64_t* caches = reinterpret_cast<uint64_t*>(base + cacheOffset(arrays.vertices));
  arrays.colourCache[0] = caches;
  arrays.colourCache[1] = caches + arrays.vertices;
  if (++arrays.frame > 0xFFFFFFFFu) {
    std::memset(caches, 0, (size_t)arrays.vertices * 16);
    arrays.frame = 1;
  }
  return true;
}

void drawGround(int32_t yStart, int32_t yEnd) {
  const int32_t w = screen.viewWidth, h = screen.viewHeight;
  const ScreenPoint topLeft = makeScreenPoint(1, 1), topRight = makeScreenPoint(w, 1);
  const ScreenPoint bottomLeft = makeScreenPoint(1, h), bottomRight = makeScreenPoint(w, h);
  const TexturedCorner a{topLeft, groundDepth, texel(1, 1)};
  const TexturedCorner b{topRight, groundDepth, texel(1, 511)};
  const TexturedCorner c{bottomLeft, groundDepth, texel(511, 1)};
  const TexturedCorner d{bottomRight, groundDepth, texel(511, 511)};
  drawTexturedTriangle(a, b, c, screen.texture, yStart, yEnd);
  drawTexturedTriangle(b, d, c, screen.texture, yStart, yEnd);
}

// The ground's picture, with the texture it was drawn from, in one block of
// page memory (texture first, then W x H pixels).
struct GroundCopy {
  void* memory = nullptr;
  size_t bytes = 0;
  int32_t width = 0, height = 0;  // the viewport it was drawn for
  bool drawn = false;             // drawn for this viewport and the texture in the block
  bool usable = false;            // its depths are the one rectangle
  bool ready = false;             // this frame's bands copy it
  uint32_t depth = 0;             // the depth the ground leaves
  uint32_t* texture = nullptr;
  uint32_t* pixels = nullptr;
};
GroundCopy ground;

constexpr size_t textureWords = 512 * 512;

void releaseGroundCopy() {
  if (ground.memory) pageFree(ground.memory, ground.bytes);
  ground = GroundCopy{};
}

// True when the depth buffer holds `value` over rows 1 .. H - 1, columns
// 1 .. W - 1, and the clear value in row 0 and column 0.
bool groundDepthsAreOneRectangle(uint32_t value) {
  const int32_t w = screen.viewWidth, h = screen.viewHeight;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* row = screen.depthBuffer + (size_t)y * w;
    for (int32_t x = 0; x < w; ++x)
      if (row[x] != (x == 0 || y == 0 ? farDepthFixed : value)) return false;
  }
  return true;
}

// Draws the ground into the whole cleared picture and keeps it, unless the
// kept one was drawn for this viewport from the same texture.
void takeGroundCopy() {
  const int32_t w = screen.viewWidth, h = screen.viewHeight;
  const size_t pixelCount = (size_t)w * (size_t)h;
  ground.ready = false;
  if (ground.memory && (ground.width != w || ground.height != h)) releaseGroundCopy();
  if (!ground.memory) {
    const size_t bytes = (textureWords + pixelCount) * sizeof(uint32_t);
    void* memory = pageAlloc(bytes);
    if (memory == nullptr) return;
    ground.memory = memory;
    ground.bytes = bytes;
    ground.width = w;
    ground.height = h;
    ground.texture = static_cast<uint32_t*>(memory);
    ground.pixels = ground.texture + textureWords;
  }
  if (refreshCopy(ground.texture, screen.texture, textureWords * sizeof(uint32_t)) || !ground.drawn) {
    fillWords(screen.frameBuffer, pixelCount, 0u);
    fillWords(screen.depthBuffer, pixelCount, farDepthFixed);
    drawGround(0, h);
    ground.depth = w > 1 && h > 1 ? screen.depthBuffer[(size_t)w + 1] : farDepthFixed;
    ground.usable = ground.depth != farDepthFixed && groundDepthsAreOneRectangle(ground.depth);
    std::memcpy(ground.pixels, screen.frameBuffer, pixelCount * sizeof(uint32_t));
    ground.drawn = true;
  }
  ground.ready = ground.usable;
}

// Face f casts a shadow this frame: all its corners are finite (checked only
// when some vertex is set aside).
inline bool castsShadow(const MeshStore& mesh, int32_t f) {
  return !arrays.anyNotFinite || finiteCorners(mesh.viewVertexPositions, mesh.faceVertices[f]);
}

}  // namespace

bool shadowTriangleRows(const MeshStore& mesh, int32_t f, int32_t* top, int32_t* bottom) {
  if (!arrays.ready || !castsShadow(mesh, f)) return false;
  const Face& face = mesh.faceVertices[f];
  const ScreenPoint* points = arrays.shadowPoints;
  const int32_t ya = screenY(points[face.a]), yb = screenY(points[face.b]), yc = screenY(points[face.c]);
  *top = ya < yb ? (ya < yc ? ya : yc) : (yb < yc ? yb : yc);
  *bottom = ya > yb ? (ya > yc ? ya : yc) : (yb > yc ? yb : yc);
  return true;
}

bool restoreGroundRows(int32_t yStart, int32_t yEnd) {
  if (!ground.ready || yEnd <= yStart) return false;
  const size_t w = screen.viewWidth;
  std::memcpy(screen.frameBuffer + (size_t)yStart * w, ground.pixels + (size_t)yStart * w,
              (size_t)(yEnd - yStart) * w * sizeof(uint32_t));
  for (int32_t y = yStart; y < yEnd; ++y) {
    uint32_t* row = screen.depthBuffer + (size_t)y * w;
    if (y == 0) {
      fillWordsCached(row, w, farDepthFixed);
      continue;
    }
    row[0] = farDepthFixed;
    fillWordsCached(row + 1, w - 1, ground.depth);
  }
  return true;
}

void drawSpotLightSceneBand(const MeshStore& mesh, int32_t yStart, int32_t yEnd, const uint32_t* shadowFaces,
                            int32_t shadowFaceCount, bool groundRestored) {
  if (!groundRestored) drawGround(yStart, yEnd);
  std::memset(screen.shadowMask + (size_t)yStart * screen.viewWidth, 0, (size_t)(yEnd - yStart) * screen.viewWidth);
  if (!arrays.ready) return;  // no projection this frame
  const ScreenPoint* points = arrays.shadowPoints;
  const auto shadowOf = [&](int32_t f) {
    const Face& face = mesh.faceVertices[f];
    drawShadowTriangle(points[face.a], points[face.b], points[face.c], shadowDarkening, yStart, yEnd);
  };
  if (shadowFaces) {
    for (int32_t i = 0; i < shadowFaceCount; ++i) shadowOf((int32_t)shadowFaces[i]);
    return;
  }
  for (int32_t f = 0; f < mesh.faceCount; ++f)
    if (castsShadow(mesh, f)) shadowOf(f);
}

void setSpotLightColour(const Vec3& p, const Vec3& n, GouraudCorner* corner) {
  // As normalizeVec3 and dotVec3, inline.
  const __m128 keepXyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 light = _mm_and_ps(_mm_load_ps(sceneLights.positions[0]), keepXyz);
  const __m128 l = normalize4(_mm_sub_ps(light, _mm_set_ps(0.0f, p.z, p.y, p.x)));
  float d = _mm_cvtss_f32(dot4(_mm_set_ps(0.0f, n.z, n.y, n.x), l));
  if (!(d > 0.0f)) d = 0.0f;
  float s = d;
  for (int i = 0; i < 5; ++i) s *= s;
  const LightSource& source = sceneLights.sources[0];
  const uint16_t k0 = channel(source.weightsA[0], source.weightsB[0], source.weightsC[0], d, s);
  const uint16_t k1 = channel(source.weightsA[1], source.weightsB[1], source.weightsC[1], d, s);
  const uint16_t k2 = channel(source.weightsA[2], source.weightsB[2], source.weightsC[2], d, s);
  corner->red = k1;
  corner->green = k0;
  corner->blue = k2;
}

ScreenPoint projectShadowPoint(const Vec3& point) {
  const __m128 keepXyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 p = _mm_set_ps(0.0f, point.z, point.y, point.x);
  const __m128 light = _mm_and_ps(_mm_load_ps(sceneLights.positions[0]), keepXyz);
  const __m128 ground = _mm_and_ps(_mm_load_ps(viewTransform.lightDirection), keepXyz);
  const __m128 d = _mm_sub_ps(p, light);
  const __m128 dn = _mm_mul_ps(d, approxReciprocalSqrt(dot4(d, d)));
  const __m128 s = _mm_add_ps(_mm_mul_ps(dot4(ground, p), dn), _mm_mul_ps(dot4(ground, dn), p));
  // Far beyond the 16-bit screen range the value only needs to stay far.
  const __m128 limited = _mm_min_ps(_mm_max_ps(s, _mm_set1_ps(-1073741824.0f)), _mm_set1_ps(1073741824.0f));
  __m128i xy = _mm_cvtps_epi32(limited);
  xy = _mm_add_epi32(xy, _mm_set_epi32(0, 0, screen.viewHeight / 2, screen.viewWidth / 2));
  xy = _mm_packs_epi32(xy, _mm_setzero_si128());
  const uint32_t packed = (uint32_t)_mm_cvtsi128_si32(xy);  // x low, y high
  return (packed << 16) | (packed >> 16);
}

void drawSpotLightScene(const MeshStore& mesh, bool rasterClears) {
  arrays.ready = takeArrays(mesh.vertexCount);
  // Without the ground's picture the bands draw the ground: the same picture.
  if (rasterClears)
    takeGroundCopy();
  else
    ground.ready = false;
  if (!arrays.ready) {
    if (!arrays.failureShown) platformMessageBox("Memory fail.");
    arrays.failureShown = true;
    return;
  }
  arrays.failureShown = false;
  bool anyNotFinite = false;
  for (int32_t v = 0; v < mesh.vertexCount; ++v) {
    const Vec3& p = mesh.viewVertexPositions[v];
    anyNotFinite = anyNotFinite || !finitePosition(p);
    arrays.shadowPoints[v] = projectShadowPoint(p);
  }
  arrays.anyNotFinite = anyNotFinite;
}

void releaseSpotLightScene() {
  releaseGroundCopy();
  if (arrays.memory) pageFree(arrays.memory, arrays.bytes);
  arrays.memory = nullptr;
  arrays.bytes = 0;
  arrays.vertices = 0;
  arrays.ready = false;
  arrays.shadowPoints = nullptr;
  arrays.colourCache[0] = arrays.colourCache[1] = nullptr;
}

uint64_t* spotColourCache(int workerIndex, uint64_t* frame) {
  if (!arrays.ready) return nullptr;
  *frame = arrays.frame;
  return arrays.colourCache[workerIndex & 1];
}
