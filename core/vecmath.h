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

// ---------------------------------------------------------------- pixel lanes
//
// The lit span fillers light several pixels at once, one pixel per lane, each
// lane going through exactly the operations of the one-pixel formulas. A
// lane vector holds 4 pixels (128-bit registers) or, in the AVX2 build
// (TAMINEL_AVX2), 8 pixels (256-bit registers). The 256-bit approximate
// reciprocal square root gives, lane by lane, the bits of the 128-bit one
// (a test checks it on this machine); the AVX-512 approximations, which do
// not, are never used. Integer conversions round as the 128-bit ones do.
#if defined(TAMINEL_AVX2)
constexpr int pixelLanes = 8;
typedef __m256 Lanes;
typedef __m256i LanesI;
static inline Lanes lanesSet(float x) { return _mm256_set1_ps(x); }
static inline Lanes lanesZero() { return _mm256_setzero_ps(); }
static inline Lanes lanesAdd(Lanes a, Lanes b) { return _mm256_add_ps(a, b); }
static inline Lanes lanesSub(Lanes a, Lanes b) { return _mm256_sub_ps(a, b); }
static inline Lanes lanesMul(Lanes a, Lanes b) { return _mm256_mul_ps(a, b); }
static inline Lanes lanesMin(Lanes a, Lanes b) { return _mm256_min_ps(a, b); }
static inline Lanes lanesMax(Lanes a, Lanes b) { return _mm256_max_ps(a, b); }
static inline Lanes lanesAnd(Lanes a, Lanes b) { return _mm256_and_ps(a, b); }
static inline Lanes lanesClearSign(Lanes a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
static inline Lanes lanesApproxReciprocalSqrt(Lanes a) { return _mm256_rsqrt_ps(a); }
static inline Lanes lanesLoad(const float* p) { return _mm256_loadu_ps(p); }
static inline Lanes lanesFromBits(const int32_t* p) { return _mm256_castsi256_ps(_mm256_loadu_si256((const __m256i*)p)); }
static inline bool lanesAnySet(Lanes mask) { return _mm256_movemask_ps(mask) != 0; }
static inline LanesI lanesTruncate(Lanes a) { return _mm256_cvttps_epi32(a); }
static inline Lanes lanesFloat(LanesI a) { return _mm256_cvtepi32_ps(a); }
static inline LanesI lanesISet(int32_t x) { return _mm256_set1_epi32(x); }
static inline LanesI lanesILoad(const int32_t* p) { return _mm256_loadu_si256((const __m256i*)p); }
static inline void lanesIStore(int32_t* p, LanesI a) { _mm256_storeu_si256((__m256i*)p, a); }
static inline LanesI lanesIAnd(LanesI a, LanesI b) { return _mm256_and_si256(a, b); }
static inline LanesI lanesIAndNot(LanesI a, LanesI b) { return _mm256_andnot_si256(a, b); }
static inline LanesI lanesIAdd(LanesI a, LanesI b) { return _mm256_add_epi32(a, b); }
template <int n> static inline LanesI lanesIShiftLeft(LanesI a) { return _mm256_slli_epi32(a, n); }
template <int n> static inline LanesI lanesIShiftRight(LanesI a) { return _mm256_srli_epi32(a, n); }
template <int n> static inline LanesI lanesIShiftRightSigned(LanesI a) { return _mm256_srai_epi32(a, n); }
// The lanes of pixels 4k .. 4k + 3 as a 128-bit vector (k = 0, 1).
static inline __m128 lanesQuarter(Lanes a, int k) { return k ? _mm256_extractf128_ps(a, 1) : _mm256_castps256_ps128(a); }
// Pixel k's four values rows[k] (x, y, z, w) to the lanes x, y, z, w.
static inline void lanesTranspose(const __m128 rows[8], Lanes out[4]) {
  const __m256 r0 = _mm256_set_m128(rows[4], rows[0]), r1 = _mm256_set_m128(rows[5], rows[1]);
  const __m256 r2 = _mm256_set_m128(rows[6], rows[2]), r3 = _mm256_set_m128(rows[7], rows[3]);
  const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);  // x0 x1 y0 y1, z0 z1 w0 w1
  const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);  // x2 x3 y2 y3, z2 z3 w2 w3
  out[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  out[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  out[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  out[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}
#else
constexpr int pixelLanes = 4;
typedef __m128 Lanes;
typedef __m128i LanesI;
static inline Lanes lanesSet(float x) { return _mm_set1_ps(x); }
static inline Lanes lanesZero() { return _mm_setzero_ps(); }
static inline Lanes lanesAdd(Lanes a, Lanes b) { return _mm_add_ps(a, b); }
static inline Lanes lanesSub(Lanes a, Lanes b) { return _mm_sub_ps(a, b); }
static inline Lanes lanesMul(Lanes a, Lanes b) { return _mm_mul_ps(a, b); }
static inline Lanes lanesMin(Lanes a, Lanes b) { return _mm_min_ps(a, b); }
static inline Lanes lanesMax(Lanes a, Lanes b) { return _mm_max_ps(a, b); }
static inline Lanes lanesAnd(Lanes a, Lanes b) { return _mm_and_ps(a, b); }
static inline Lanes lanesClearSign(Lanes a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
static inline Lanes lanesApproxReciprocalSqrt(Lanes a) { return approxReciprocalSqrt(a); }
static inline Lanes lanesLoad(const float* p) { return _mm_loadu_ps(p); }
static inline Lanes lanesFromBits(const int32_t* p) { return _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)p)); }
static inline bool lanesAnySet(Lanes mask) { return _mm_movemask_ps(mask) != 0; }
static inline LanesI lanesTruncate(Lanes a) { return _mm_cvttps_epi32(a); }
static inline Lanes lanesFloat(LanesI a) { return _mm_cvtepi32_ps(a); }
static inline LanesI lanesISet(int32_t x) { return _mm_set1_epi32(x); }
static inline LanesI lanesILoad(const int32_t* p) { return _mm_loadu_si128((const __m128i*)p); }
static inline void lanesIStore(int32_t* p, LanesI a) { _mm_storeu_si128((__m128i*)p, a); }
static inline LanesI lanesIAnd(LanesI a, LanesI b) { return _mm_and_si128(a, b); }
static inline LanesI lanesIAndNot(LanesI a, LanesI b) { return _mm_andnot_si128(a, b); }
static inline LanesI lanesIAdd(LanesI a, LanesI b) { return _mm_add_epi32(a, b); }
template <int n> static inline LanesI lanesIShiftLeft(LanesI a) { return _mm_slli_epi32(a, n); }
template <int n> static inline LanesI lanesIShiftRight(LanesI a) { return _mm_srli_epi32(a, n); }
template <int n> static inline LanesI lanesIShiftRightSigned(LanesI a) { return _mm_srai_epi32(a, n); }
static inline __m128 lanesQuarter(Lanes a, int) { return a; }
static inline void lanesTranspose(const __m128 rows[4], Lanes out[4]) {
  __m128 a0 = rows[0], a1 = rows[1], a2 = rows[2], a3 = rows[3];
  _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
  out[0] = a0;
  out[1] = a1;
  out[2] = a2;
  out[3] = a3;
}
#endif
