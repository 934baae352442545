// One-pixel reference versions of the lit modes' pixel formulas, in scalar
// single precision, for the tests to compare the span fillers against, and
// small helpers to build lit corners and read the picture.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/advanced/phong.h"
#include "render/lights.h"
#include "render/screen.h"

namespace litref {

// Every pixel formula here takes the same path: unit normalises the normal, lightDot measures it
// against each of three lights, pow2n forms the highlight, and the strongest light wins in each
// channel. Textured modes then multiply by a bilinear sample, and bytes packs the four lanes into
// one word. The formulas read sceneLights and screen.texture at the moment of the call, so both
// must still hold what the picture was drawn with.
inline PhongCorner corner(int x, int y, float z, const float n[3], float u = 0.0f, float v = 0.0f) {
  return PhongCorner{makeScreenPoint(x, y), _mm_setr_ps(n[0], n[1], n[2], 0.0f), _mm_setr_ps(z, u, v, 0.0f)};
}

inline uint32_t& pixel(int x, int y) { return screen.frameBuffer[(size_t)y * screen.viewWidth + x]; }
inline float& depthAt(int x, int y) { return reinterpret_cast<float*>(screen.depthBuffer)[(size_t)y * screen.viewWidth + x]; }

// The four-lane sum in the order of the vector code: (a0 + a1) + (a2 + a3).
inline float sum4(float a0, float a1, float a2, float a3) { return (a0 + a1) + (a2 + a3); }
// This is the processor's estimate of 1/sqrt(x), not the exact value, so results differ from a
// std::sqrt version in the low bits.
inline float rsqrt(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }

// The normal must not be zero: the estimate for 0 is infinity, and 0 times infinity makes every
// component NaN.
inline void unit(const float n[3], float out[4]) {
  const float r = rsqrt(sum4(n[0] * n[0], n[1] * n[1], n[2] * n[2], 0.0f));
  out[0] = n[0] * r, out[1] = n[1] * r, out[2] = n[2] * r, out[3] = 0.0f * r;
}

inline float lightDot(int l, const float nn[4]) {
  const float* d = sceneLights.phong[l].direction;
  return sum4(d[0] * nn[0], d[1] * nn[1], d[2] * nn[2], d[3] * nn[3]);
}

// Squares d repeatedly, giving d to the power 2^squarings: 3 gives d^8, 4 gives d^16. The power is
// even, so a negative d comes out positive.
inline float pow2n(float d, int squarings) {
  for (int i = 0; i < squarings; ++i) d = d * d;
  return d;
}

inline uint32_t bytes(const float c[4], int shift) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    // Rounding comes before the shift, and the shift drops the fraction: 255 * 255 = 65025 with
    // shift 8 gives 254, while 65535 gives 255.
    int v = (int)std::nearbyint(c[k]) >> shift;
    v = std::clamp(v, 0, 255);
    out |= (uint32_t)v << (8 * k);
  }
  return out;
}

// Mode 15.
inline uint32_t phongPixel(const float n[3]) {
  float nn[4], acc[4] = {0, 0, 0, 0};
  unit(n, nn);
  const float material[4] = {51, 51, 170, 0};
  for (int l = 0; l < 3; ++l) {
    const PhongLight& L = sceneLights.phong[l];
    const float d = lightDot(l, nn), d8 = pow2n(d, 3);
    for (int c = 0; c < 4; ++c) {
      // d is not clamped here, so a light behind the surface subtracts its diffuse part but still
      // adds its highlight. A negative total loses to the 0 that acc starts with.
      float v = ((d * L.diffuse[c] + L.ambient[c]) + d8 * L.specular[c]) * material[c];
      acc[c] = std::max(acc[c], std::min(v, 65535.0f));
    }
  }
  return bytes(acc, 8);
}

inline void bilinear(float u, float v, float t[4]) {
  // Stopping at 510 keeps the right and lower neighbours, up to p[513], inside the 512 x 512 map.
  // There is no lower clamp, so u and v must not be negative.
  u = std::min(u, 510.0f), v = std::min(v, 510.0f);
  const int iu = (int)u, iv = (int)v;
  const float fu = u - (float)iu, fv = v - (float)iv;
  const uint32_t* p = screen.texture + iv * 512 + iu;
  for (int c = 0; c < 3; ++c) {
    auto ch = [&](uint32_t texel) { return (float)((texel >> (8 * c)) & 0xFF); };
    t[c] = ch(p[0]) * ((1 - fu) * (1 - fv)) + ch(p[1]) * (fu * (1 - fv)) + ch(p[512]) * ((1 - fu) * fv) +
           ch(p[513]) * (fu * fv);
  }
  t[3] = 0.0f;
}

// Mode 16.
inline uint32_t texturedPhongPixel(const float n[3], float u, float v) {
  float nn[4], acc[4] = {0, 0, 0, 0}, t[4];
  unit(n, nn);
  for (int l = 0; l < 3; ++l) {
    const PhongLight& L = sceneLights.phong[l];
    // Unlike mode 15, d is clamped before it is raised, so a light behind adds neither diffuse nor
    // highlight.
    const float d = std::max(0.0f, lightDot(l, nn)), d16 = pow2n(d, 4);
    for (int c = 0; c < 4; ++c) acc[c] = std::max(acc[c], d * L.diffuse[c] + d16 * L.specular[c]);
  }
  bilinear(u, v, t);
  for (int c = 0; c < 4; ++c) acc[c] = std::min(acc[c], 255.0f) * t[c];
  return bytes(acc, 8);
}

// Mode 17: the value added for one fragment.
inline uint32_t glassPixel(const float n[3], bool front) {
  float nn[4], acc[4] = {0, 0, 0, 0};
  unit(n, nn);
  // Folding z to positive after normalising lights front and back faces from the same side.
  nn[2] = std::fabs(nn[2]);
  for (int l = 0; l < 3; ++l) {
    const PhongLight& L = sceneLights.phong[l];
    const float d = lightDot(l, nn), d8 = pow2n(d, 3);
    for (int c = 0; c < 4; ++c) {
      const float spec = front ? d8 * L.specular[c] : 0.0f;
      acc[c] = std::max(acc[c], std::min(255.0f, (d * L.diffuse[c] + spec) + L.ambient[c]));
    }
  }
  return bytes(acc, 0);
}

// Modes 18, 19 and 20: the value added for one fragment of the given weight
// (mode 18: weight 1).
inline uint32_t texturedGlassPixel(const float n[3], float u, float v, bool front, float weight) {
  float nn[4], acc[4] = {0, 0, 0, 0}, t[4];
  unit(n, nn);
  for (int l = 0; l < 3; ++l) {
    const PhongLight& L = sceneLights.phong[l];
    const float d = lightDot(l, nn), d16 = pow2n(d, 4);
    for (int c = 0; c < 4; ++c) {
      const float spec = front ? d16 * L.specular[c] : 0.0f;
      acc[c] = std::max(acc[c], (std::max(0.0f, d) * L.diffuse[c] + spec) + L.ambient[c]);
    }
  }
  bilinear(u, v, t);
  // The weight is applied after the texture, so a weight above 1 can pass 65535; the cap keeps the
  // packed byte at 255.
  for (int c = 0; c < 4; ++c) acc[c] = std::min((std::min(acc[c], 255.0f) * t[c]) * weight, 65535.0f);
  return bytes(acc, 8);
}

}  // namespace litref
