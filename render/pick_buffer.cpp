// The pick buffer and the handles drawn into it and into the frame.
#include "render/pick_buffer.h"

#include <immintrin.h>

#include <cstddef>

#include "render/screen.h"

void clearPickBuffer() { fillWords(pickBuffer, (size_t)viewWidth * viewHeight, 0xFFFFFFFFu); }

void drawHandle(float x, float y, uint32_t colour, int32_t id) {
  const int32_t cx = _mm_cvtss_si32(_mm_set_ss(x));
  const int32_t cy = _mm_cvtss_si32(_mm_set_ss(y));
  // A NaN or out-of-range coordinate converts to INT_MIN and fails here; accepted centres keep the
  // square inside the view: cx = 6 covers columns 3 to 8.
  if (!(cx > 5 && cx <= viewWidth - 4 && cy > 5 && cy <= viewHeight - 4)) return;
  for (int32_t row = cy - 3; row <= cy + 2; ++row) {
    const size_t start = (size_t)row * viewWidth + (size_t)(cx - 3);
    for (int32_t k = 0; k < 6; ++k) {
      // No depth test: where handles overlap, the last one drawn owns both the colour and the id.
      frameBuffer[start + k] = colour;
      pickBuffer[start + k] = id;
    }
  }
}
