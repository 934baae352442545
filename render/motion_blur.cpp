// Motion blur: instead of clearing, every byte of the picture becomes the
// average of its vertical and horizontal neighbours' averages, minus one,
// so that old frames leave fading trails. Works in place on 16-byte groups
// of four pixels in memory order, so "above" and "left" are already this
// frame's values. Row 0 and row H - 3 are cleared; rows H - 2 and H - 1 are
// left alone.
#include <emmintrin.h>

#include "render/frame_driver.h"
#include "render/screen.h"

void motionBlur() {
  const size_t w = viewWidth, h = viewHeight;
  if (h < 4) return;
  fillWords(frameBuffer, w, 0);
  const __m128i one = _mm_set1_epi8(1);
  uint32_t* start = frameBuffer + w;
  uint32_t* end = frameBuffer + w * (h - 3);
  for (uint32_t* p = start; p < end; p += 4) {
    __m128i below = _mm_load_si128((const __m128i*)(p + w));
    __m128i above = _mm_load_si128((const __m128i*)(p - w));
    __m128i left = _mm_load_si128((const __m128i*)(p - 4));
    __m128i right = _mm_load_si128((const __m128i*)(p + 4));
    __m128i value = _mm_avg_epu8(_mm_avg_epu8(below, above), _mm_avg_epu8(left, right));
    _mm_store_si128((__m128i*)p, _mm_subs_epu8(value, one));
  }
  fillWords(frameBuffer + w * (h - 3), w, 0);
}
