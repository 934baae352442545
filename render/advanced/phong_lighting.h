// Per-pixel arithmetic shared by the lit span fillers: the unit normal, the
// light vectors, powers by repeated squaring, the bilinear texel and the
// conversion of a colour vector (blue, green, red, fourth) to pixel bytes.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "render/lights.h"
#include "core/vecmath.h"
#include "render/screen.h"

// The three lights' vectors, loaded once per span.
struct SpanLights {
  __m128 direction[3], diffuse[3], ambient[3], specular[3];
};

inline SpanLights loadSpanLights() {
  SpanLights l;
  for (int i = 0; i < 3; ++i) {
    l.direction[i] = _mm_load_ps(sceneLights.phong[i].direction);
    l.diffuse[i] = _mm_load_ps(sceneLights.phong[i].diffuse);
    l.ambient[i] = _mm_load_ps(sceneLights.phong[i].ambient);
    l.specular[i] = _mm_load_ps(sceneLights.phong[i].specular);
  }
  return l;
}

// n / |n| with the approximate reciprocal square root.
inline __m128 unitNormal(__m128 n) { return normalize4(n); }

inline __m128 square(__m128 v) { return _mm_mul_ps(v, v); }
inline __m128 power4(__m128 d) { return square(square(d)); }
inline __m128 power8(__m128 d) { return square(power4(d)); }
inline __m128 power16(__m128 d) { return square(power8(d)); }

// Per-channel maximum that keeps `acc` where `v` is not a number.
inline __m128 maxKeep(__m128 v, __m128 acc) { return _mm_max_ps(v, acc); }

// Rounds each channel to the nearest integer (ties to even), divides by 256
// when `shift` is 8, and packs the four channels into pixel bytes with
// saturation.
inline uint32_t colourBytes(__m128 c, int shift) {
  __m128i i = _mm_cvtps_epi32(c);
  if (shift) i = _mm_srai_epi32(i, 8);
  i = _mm_packs_epi32(i, i);
  return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(i, i));
}

// The four bytes of `add` added to those of `pixel`, each saturating at 255.
inline uint32_t addSaturated(uint32_t pixel, uint32_t add) {
  return (uint32_t)_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128((int)pixel), _mm_cvtsi32_si128((int)add)));
}

// Blue, green, red of a texel as floats; the fourth byte is not used (0).
inline __m128 texelChannels(uint32_t texel) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)(texel & 0xFFFFFFu)), zero);
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(b, zero));
}

// Bilinear texel of `texture` at (u, v) = lanes 1 and 2 of `values`: each
// clamped to at most 510; integer parts iu, iv (truncated) and fractions fu,
// fv; T00*(1-fu)(1-fv) + T10*fu(1-fv) + T01*(1-fu)fv + T11*fu*fv with T10 the
// texel to the right and T01 the one below. The fourth lane is not used.
inline __m128 bilinearTexel(__m128 values) {
  const __m128 clamped = _mm_min_ps(values, _mm_set1_ps(510.0f));
  const float u = _mm_cvtss_f32(_mm_shuffle_ps(clamped, clamped, _MM_SHUFFLE(1, 1, 1, 1)));
  const float v = _mm_cvtss_f32(_mm_shuffle_ps(clamped, clamped, _MM_SHUFFLE(2, 2, 2, 2)));
  int32_t iu = _mm_cvttss_si32(_mm_set_ss(u)), iv = _mm_cvttss_si32(_mm_set_ss(v));
  const float fu = u - (float)iu, fv = v - (float)iv;
  // Texture coordinates are never negative; the guard only keeps a stray
  // value inside the image.
  iu = iu < 0 ? 0 : iu;
  iv = iv < 0 ? 0 : iv;
  const uint32_t* t = screen.texture + (size_t)iv * 512 + iu;
  const float gu = 1.0f - fu, gv = 1.0f - fv;
  __m128 r = _mm_mul_ps(texelChannels(t[0]), _mm_set1_ps(gu * gv));
  r = _mm_add_ps(r, _mm_mul_ps(texelChannels(t[1]), _mm_set1_ps(fu * gv)));
  r = _mm_add_ps(r, _mm_mul_ps(texelChannels(t[512]), _mm_set1_ps(gu * fv)));
  return _mm_add_ps(r, _mm_mul_ps(texelChannels(t[513]), _mm_set1_ps(fu * fv)));
}

inline float* floatDepth() { return reinterpret_cast<float*>(screen.depthBuffer); }

// The window that makes a fragment of depth z the stored layer L:
// z - 1.1 < L <= z + 1.1.
constexpr float frontTolerance = 1.1f;
