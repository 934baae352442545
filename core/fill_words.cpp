// fillWords: small fills by 16-byte stores (memset when the four bytes of
// the value are equal); large ones by non-temporal stores that bypass the
// caches. A frame's clears (5.8 MB per buffer at 1488 x 980) are larger than
// the caches would keep, and non-temporal stores skip reading each line
// before writing it, which halves the memory traffic (measured: 1.1 ms
// instead of 2.3 ms for the picture and depth clears together).
#include "core/fill_words.h"

#include <emmintrin.h>

#include <cstring>

namespace {

constexpr size_t streamingFillBytes = 256 * 1024;

}  // namespace

void fillWords(void* destination, size_t count, uint32_t value) {
  uint32_t* p = static_cast<uint32_t*>(destination);
  const __m128i v = _mm_set1_epi32((int)value);
  size_t i = 0;
  if (count * 4 < streamingFillBytes) {
    if ((value & 0xFF) * 0x01010101u == value) {
      std::memset(p, (int)(value & 0xFF), count * 4);
      return;
    }
    for (; i + 4 <= count; i += 4) _mm_storeu_si128((__m128i*)(p + i), v);
    for (; i < count; ++i) p[i] = value;
    return;
  }
  for (; i < count && ((uintptr_t)(p + i) & 15) != 0; ++i) p[i] = value;
  for (; i + 4 <= count; i += 4) _mm_stream_si128((__m128i*)(p + i), v);
  _mm_sfence();  // the streamed stores are ordered before anything that follows
  for (; i < count; ++i) p[i] = value;
}
