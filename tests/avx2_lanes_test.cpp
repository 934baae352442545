// The AVX2 program lights 8 pixels per register where the others light 4.
// Its pictures equal theirs only if the 256-bit approximate reciprocal and
// reciprocal square root give, lane by lane, the bits of the 128-bit ones on
// this processor, and if its lane helpers put each pixel in its own lane.
// The helpers below are built for AVX2 (the rest of the file, with what it
// takes from the libraries, is not); the tests skip on a processor without
// it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#pragma GCC push_options
#pragma GCC target("avx2")
#define TAMINEL_AVX2 1
#include "core/vecmath.h"

namespace {

float fromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Lanes whose 256-bit result differs in bits from the 128-bit one.
size_t mismatches(const float* inputs, size_t count) {
  size_t wrong = 0;
  for (size_t i = 0; i + 8 <= count; i += 8) {
    const __m256 wide = _mm256_loadu_ps(&inputs[i]);
    alignas(32) uint32_t r8[8], s8[8], r4[8], s4[8];
    _mm256_store_si256((__m256i*)r8, _mm256_castps_si256(_mm256_rcp_ps(wide)));
    _mm256_store_si256((__m256i*)s8, _mm256_castps_si256(lanesApproxReciprocalSqrt(wide)));
    for (int h = 0; h < 2; ++h) {
      const __m128 narrow = _mm_loadu_ps(&inputs[i + 4 * h]);
      _mm_store_si128((__m128i*)(r4 + 4 * h), _mm_castps_si128(approxReciprocal(narrow)));
      _mm_store_si128((__m128i*)(s4 + 4 * h), _mm_castps_si128(approxReciprocalSqrt(narrow)));
    }
    for (int k = 0; k < 8; ++k) wrong += (r8[k] != r4[k]) + (s8[k] != s4[k]);
  }
  return wrong;
}

// Pixel k's row (10k + 1, .., 10k + 4) through lanesTranspose: lane k of
// component c, and the same value through lanesQuarter (out[c][k] and
// quarters[c][k]).
void transposeRows(float out[4][8], float quarters[4][8]) {
  __m128 rows[8];
  for (int k = 0; k < 8; ++k) rows[k] = _mm_setr_ps(10.0f * k + 1, 10.0f * k + 2, 10.0f * k + 3, 10.0f * k + 4);
  Lanes lanes[4];
  lanesTranspose(rows, lanes);
  for (int c = 0; c < 4; ++c) {
    _mm256_storeu_ps(out[c], lanes[c]);
    for (int q = 0; q < 2; ++q) _mm_storeu_ps(quarters[c] + 4 * q, lanesQuarter(lanes[c], q));
  }
}

}  // namespace
#pragma GCC pop_options

namespace {

bool haveAvx2() { return __builtin_cpu_supports("avx2"); }

TEST(Avx2Lanes, ApproximationsEqualThe128BitOnesLaneByLane) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2";
  std::vector<float> inputs;
  // Every mantissa at two even and two odd exponents (the estimates are
  // tables indexed by the mantissa, the square root's also by the exponent's
  // parity), in both signs for two of them.
  for (uint32_t exponent : {125u, 126u, 127u, 128u})
    for (uint32_t m = 0; m < (1u << 23); ++m) inputs.push_back(fromBits((exponent << 23) | m));
  for (uint32_t m = 0; m < (1u << 23); m += 7) inputs.push_back(fromBits(0x80000000u | (127u << 23) | m));
  // Random patterns over the whole range, and the special values.
  std::mt19937 random(24);
  for (int i = 0; i < (1 << 20); ++i) inputs.push_back(fromBits((uint32_t)random()));
  for (uint32_t bits : {0x00000000u, 0x80000000u, 0x00000001u, 0x007FFFFFu, 0x00800000u, 0x7F7FFFFFu, 0x7F800000u,
                        0xFF800000u, 0x7FC00000u, 0xFFC00001u, 0x3F800000u, 0x477FFF00u})
    inputs.push_back(fromBits(bits));
  while (inputs.size() % 8) inputs.push_back(1.0f);
  EXPECT_EQ(mismatches(inputs.data(), inputs.size()), 0u);
}

TEST(Avx2Lanes, EachPixelKeepsItsLane) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2";
  float out[4][8], quarters[4][8];
  transposeRows(out, quarters);
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(out[c][k], 10.0f * k + c + 1) << "component " << c << " pixel " << k;
      EXPECT_EQ(quarters[c][k], out[c][k]) << "component " << c << " pixel " << k;
    }
}

}  // namespace
