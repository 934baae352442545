// fillWords: 32-bit stores, four at a time.
#include "core/fill_words.h"

#include <emmintrin.h>

void fillWords(void* destination, size_t count, uint32_t value) {
  uint32_t* p = static_cast<uint32_t*>(destination);
  const __m128i v = _mm_set1_epi32((int)value);
  size_t i = 0;
  for (; i + 4 <= count; i += 4) _mm_storeu_si128((__m128i*)(p + i), v);
  for (; i < count; ++i) p[i] = value;
}
