// Slope tables of the bump height field (see bump_slopes.h). A table is made
// four words at a time: the differences of the neighbours' bytes widened to
// 32-bit lanes, the horizontal one in the low half and the vertical one
// shifted into the high half. The first and the last row (whose vertical
// neighbours wrap around the map) and each row's first and last texel
// (whose horizontal neighbours run on into the next or the previous row)
// go through the same modulo indices as every other texel.
#include "render/bump_slopes.h"

#include <immintrin.h>

#include <cstring>

#include "core/kept_copy.h"

namespace {

constexpr uint32_t mapMask = bumpSlopeCount - 1;

inline int32_t height(const uint8_t* heights, uint32_t b) { return heights[b & mapMask]; }

inline uint32_t slopeOf(const uint8_t* heights, uint32_t b) {
  const int32_t gx = height(heights, b - 1u) - height(heights, b + 1u);
  const int32_t gy = height(heights, b - 512u) - height(heights, b + 512u);
  return (uint32_t)(uint16_t)gx | ((uint32_t)(uint16_t)gy << 16);
}

// Four bytes at p widened to 32-bit lanes.
inline __m128i widen4(const uint8_t* p) {
  int32_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
}

// The record behind currentBumpSlopes.
struct BumpSlopeCache {
  bool made = false;
  alignas(16) uint8_t heights[bumpSlopeCount];
  alignas(16) uint32_t slopes[bumpSlopeCount];
};
BumpSlopeCache cache;

}  // namespace

void buildBumpSlopes(const uint8_t* heights, uint32_t* slopes) {
  for (uint32_t row = 0; row < 512; ++row) {
    const uint32_t first = row * 512;
    uint32_t column = 0;
    // The inner texels of the inner rows, four at a time: all their
    // neighbours lie inside the map without wrapping.
    if (row > 0 && row < 511) {
      slopes[first] = slopeOf(heights, first);
      for (column = 1; column + 4 <= 511; column += 4) {
        const uint8_t* h = heights + first + column;
        const __m128i gx = _mm_sub_epi32(widen4(h - 1), widen4(h + 1));
        const __m128i gy = _mm_sub_epi32(widen4(h - 512), widen4(h + 512));
        const __m128i low = _mm_and_si128(gx, _mm_set1_epi32(0xFFFF));
        _mm_storeu_si128((__m128i*)(slopes + first + column), _mm_or_si128(low, _mm_slli_epi32(gy, 16)));
      }
    }
    for (; column < 512; ++column) slopes[first + column] = slopeOf(heights, first + column);
  }
}

const uint32_t* currentBumpSlopes(const uint8_t* heights) {
  if (refreshCopy(cache.heights, heights, bumpSlopeCount) || !cache.made) {
    buildBumpSlopes(cache.heights, cache.slopes);
    cache.made = true;
  }
  return cache.slopes;
}
