// The system's vector arithmetic primitives, each in one place, so that the
// precision of every dot product, reciprocal and normalisation is chosen here.
//
// horizontalSum: the four lanes added, the total in every lane. The baseline
// build adds the vector to a copy with neighbouring lanes exchanged and then to
// a copy with the lane pairs exchanged; the SSE3 build (TAMINEL_HADD) uses the
// horizontal-add instruction twice. For IEEE single precision both orders give
// (a0 + a1) + (a2 + a3) in every lane, so the two builds agree bit for bit.
//
// approxReciprocal / approxReciprocalSqrt: the processor's 12-bit estimates,
// with no refinement step.
#pragma once

#include <immintrin.h>
#include <cstdint>

#if defined(TAMINEL_HADD)
#include <pmmintrin.h>
#endif

static inline __m128 horizontalSum(__m128 v) {
#if defined(TAMINEL_HADD)
  v = _mm_hadd_ps(v, v);  // (a0+a1, a2+a3, a0+a1, a2+a3)
  return _mm_hadd_ps(v, v);  // ((a0+a1)+(a2+a3)) in every lane
#else
  v = _mm_add_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));  // (a0+a1, a1+a0, a2+a3, a3+a2)
  return _mm_add_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
#endif
}

static inline __m128 approxReciprocal(__m128 v) { return _mm_rcp_ps(v); }
static inline __m128 approxReciprocalSqrt(__m128 v) { return _mm_rsqrt_ps(v); }

static inline float approxReciprocal1(float x) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))); }
static inline float approxReciprocalSqrt1(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }

// Four-lane dot product of two vectors whose fourth lanes are zero (or whose
// fourth lanes are meant to take part): the sum of the lane products.
static inline __m128 dot4(__m128 a, __m128 b) { return horizontalSum(_mm_mul_ps(a, b)); }

// Loads a 12-byte x, y, z record (reading 16 bytes; the spare bytes after
// every array make this safe) with the fourth lane cleared.
static inline __m128 loadVec3(const float* p) {
  const __m128 mask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  return _mm_and_ps(_mm_loadu_ps(p), mask);
}

// Stores x, y, z as 8 + 4 bytes (the fourth lane is not written).
static inline void storeVec3(float* p, __m128 v) {
  _mm_storel_pi((__m64*)p, v);
  _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}

// v scaled by the approximate reciprocal square root of v.v.
static inline __m128 normalize4(__m128 v) { return _mm_mul_ps(v, approxReciprocalSqrt(dot4(v, v))); }

// Cross product of two vectors held in lanes 0..2; the fourth lane comes out 0
// when both fourth lanes are 0.
static inline __m128 cross4(__m128 a, __m128 b) {
  __m128 aYzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
  __m128 bYzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
  __m128 aZxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
  __m128 bZxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
  return _mm_sub_ps(_mm_mul_ps(aYzx, bZxy), _mm_mul_ps(aZxy, bYzx));
}
