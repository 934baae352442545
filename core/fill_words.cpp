// fillWords: small fills by ordinary stores (fillWordsCached); large ones by
// non-temporal stores that bypass the caches. A whole buffer of the frame
// (5.8 MB at 1488 x 980) is larger than the caches would keep, and
// non-temporal stores skip reading each line before writing it, which halves
// the memory traffic (measured: 1.1 ms instead of 2.3 ms for the picture and
// depth clears together).
// fillWordsCached: ordinary stores, and only to 64-byte lines that do not
// hold the value already, so a clean line that is already clear is not
// dirtied and never written back (most of a picture's background, frame
// after frame).
#include "core/fill_words.h"

#include <emmintrin.h>

namespace {

constexpr size_t streamingFillBytes = 256 * 1024;

}  // namespace

void fillWordsCached(void* destination, size_t count, uint32_t value) {
  uint32_t* p = static_cast<uint32_t*>(destination);
  const __m128i v = _mm_set1_epi32((int)value);
  size_t i = 0;
  for (; i < count && ((uintptr_t)(p + i) & 63) != 0; ++i) p[i] = value;
  // Whole 64-byte lines: stored only when one of their words differs, so a
  // line that holds the value already is only read and stays clean.
  for (; i + 16 <= count; i += 16) {
    __m128i* line = (__m128i*)(p + i);
    const __m128i a = _mm_load_si128(line), b = _mm_load_si128(line + 1);
    const __m128i c = _mm_load_si128(line + 2), d = _mm_load_si128(line + 3);
    const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(a, v), _mm_cmpeq_epi32(b, v)),
                                       _mm_and_si128(_mm_cmpeq_epi32(c, v), _mm_cmpeq_epi32(d, v)));
    if (_mm_movemask_epi8(same) == 0xFFFF) continue;
    _mm_store_si128(line, v);
    _mm_store_si128(line + 1, v);
    _mm_store_si128(line + 2, v);
    _mm_store_si128(line + 3, v);
  }
  for (; i < count; ++i) p[i] = value;
}

void fillWords(void* destination, size_t count, uint32_t value) {
  if (count * 4 < streamingFillBytes) {
    fillWordsCached(destination, count, value);
    return;
  }
  uint32_t* p = static_cast<uint32_t*>(destination);
  const __m128i v = _mm_set1_epi32((int)value);
  size_t i = 0;
  for (; i < count && ((uintptr_t)(p + i) & 15) != 0; ++i) p[i] = value;
  for (; i + 4 <= count; i += 4) _mm_stream_si128((__m128i*)(p + i), v);
  _mm_sfence();  // the streamed stores are ordered before anything that follows
  for (; i < count; ++i) p[i] = value;
}
