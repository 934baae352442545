// Mode 19 "Weighted transparency": like textured glass, but the pre-pass has
// kept the four nearest depths L0 <= L1 <= L2 <= L3 of each pixel, and a
// fragment is weighted by the one layer it matches (z - 1.1 < Lk <= z + 1.1):
// 0.8, 0.5, 0.3, 0.2 for layers 0 to 3, 0.1 when it matches none or several
// (deeper fragments, coincident surfaces). The highlight d^16 * specular goes
// to fragments that match layer 0 alone. Light per channel:
// max(0, d) * diffuse + spec + ambient; the maximum of 0 and the three lights,
// limited to 255, times the bilinear texel, times the weight, limited to
// 65535, rounded, divided by 256 and added with per-byte saturation (lit
// pixelLanes at a time, glass_spans.h). Row 0, which the pre-pass never
// writes, is not drawn.
#include "render/advanced/glass_spans.h"
#include "render/advanced/phong.h"

namespace {

// Weight by the mask of matching layers (bit k = layer k).
const float layerWeights[16] = {0.1f, 0.8f, 0.5f, 0.1f, 0.3f, 0.1f, 0.1f, 0.1f,
                                0.2f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};

}  // namespace

void drawWeightedSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                      const void* context) {
  if (y <= 0) return;
  PhongSpan s;
  if (!clipPhongSpan(y, a, b, region, &s)) return;
  const __m128 tolerance = _mm_set1_ps(frontTolerance);
  const size_t row = (size_t)y * screen.viewWidth;
  const float* layers = floatDepth() + row * 4;
  uint32_t* frame = screen.frameBuffer + row;
  prefetchNextRow(y, s, region, layers, 16, frame);
  BatchLights local;
  const BatchLights& lights = spanLights(context, &local);
  PixelBatch batch;
  for (int32_t x = s.x; x < s.end; ++x, stepPhongSpan(s)) {
    const __m128 z = _mm_shuffle_ps(s.values, s.values, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 stored = _mm_load_ps(layers + 4 * (size_t)x);
    const int match = _mm_movemask_ps(
        _mm_and_ps(_mm_cmplt_ps(_mm_sub_ps(z, tolerance), stored), _mm_cmple_ps(stored, _mm_add_ps(z, tolerance))));
    batch.add(x, s, match == 1 ? -1 : 0, layerWeights[match]);
    if (batch.full()) lightTexturedGlassBatch(batch, lights, frame);
  }
  if (batch.count) lightTexturedGlassBatch(batch, lights, frame);
}
