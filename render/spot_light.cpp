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
#include <immintrin.h>

#include <cstring>

#include "render/frame_stages.h"
#include "render/lights.h"
#include "render/rasterizers.h"
#include "render/transform.h"
#include "render/vecmath.h"
#include "shell/screen.h"

namespace {

constexpr int16_t groundDepth = 5500;
constexpr uint32_t shadowDarkening = 0xFFAFAFAF;

inline uint32_t texel(int u, int v) { return ((uint32_t)v << 16) | (uint32_t)u; }

inline uint16_t channel(uint16_t a, uint16_t b, uint16_t c, float d, float s) {
  float k = (float)a + (float)b * d + (float)c * s;
  if (k > 255.0f) k = 255.0f;
  return (uint16_t)_mm_cvtss_si32(_mm_set_ss(k));
}

void drawGround() {
  const int32_t w = viewWidth, h = viewHeight;
  const ScreenPoint topLeft = makeScreenPoint(1, 1), topRight = makeScreenPoint(w, 1);
  const ScreenPoint bottomLeft = makeScreenPoint(1, h), bottomRight = makeScreenPoint(w, h);
  const TexturedCorner a{topLeft, groundDepth, texel(1, 1)};
  const TexturedCorner b{topRight, groundDepth, texel(1, 511)};
  const TexturedCorner c{bottomLeft, groundDepth, texel(511, 1)};
  const TexturedCorner d{bottomRight, groundDepth, texel(511, 511)};
  drawTexturedTriangle(a, b, c, texture, 0, h);
  drawTexturedTriangle(b, d, c, texture, 0, h);
}

}  // namespace

void setSpotLightColour(const Vec3& p, const Vec3& n, GouraudCorner* corner) {
  const Vec3 light{lightPositions[0][0], lightPositions[0][1], lightPositions[0][2]};
  Vec3 l = subtractVec3(light, p);
  normalizeVec3(l);
  float d = dotVec3(n, l);
  if (!(d > 0.0f)) d = 0.0f;
  float s = d;
  for (int i = 0; i < 5; ++i) s *= s;
  const LightSource& source = lightSources[0];
  const uint16_t k0 = channel(source.weightsA[0], source.weightsB[0], source.weightsC[0], d, s);
  const uint16_t k1 = channel(source.weightsA[1], source.weightsB[1], source.weightsC[1], d, s);
  const uint16_t k2 = channel(source.weightsA[2], source.weightsB[2], source.weightsC[2], d, s);
  corner->red = k1;
  corner->green = k0;
  corner->blue = k2;
}

ScreenPoint projectShadowPoint(const Vec3& point) {
  const __m128 keepXyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 p = loadVec3(&point.x);
  const __m128 light = _mm_and_ps(_mm_load_ps(lightPositions[0]), keepXyz);
  const __m128 ground = _mm_and_ps(_mm_load_ps(lightDirection), keepXyz);
  const __m128 d = _mm_sub_ps(p, light);
  const __m128 dn = _mm_mul_ps(d, approxReciprocalSqrt(dot4(d, d)));
  const __m128 s = _mm_add_ps(_mm_mul_ps(dot4(ground, p), dn), _mm_mul_ps(dot4(ground, dn), p));
  // Far beyond the 16-bit screen range the value only needs to stay far.
  const __m128 limited = _mm_min_ps(_mm_max_ps(s, _mm_set1_ps(-1073741824.0f)), _mm_set1_ps(1073741824.0f));
  __m128i xy = _mm_cvtps_epi32(limited);
  xy = _mm_add_epi32(xy, _mm_set_epi32(0, 0, viewHeight / 2, viewWidth / 2));
  xy = _mm_packs_epi32(xy, _mm_setzero_si128());
  const uint32_t packed = (uint32_t)_mm_cvtsi128_si32(xy);  // x low, y high
  return (packed << 16) | (packed >> 16);
}

void drawSpotLightScene() {
  drawGround();
  std::memset(shadowMask, 0, (size_t)viewWidth * viewHeight);
  for (int32_t f = 0; f < faceCount; ++f) {
    const Face& face = faceVertices[f];
    drawShadowTriangle(projectShadowPoint(viewVertexPositions[face.a]), projectShadowPoint(viewVertexPositions[face.b]),
                       projectShadowPoint(viewVertexPositions[face.c]), shadowDarkening);
  }
}
