// Mode 21 "Fur rendering" and its noise volume.
//
// furMap: nine 512 x 512 byte layers; layer L is the low bytes of
// nextRandom(0, L - 4) over one seed sequence restarted at 0x83A4 for every
// layer. For L < 4 the range wraps to 65536 + (L - 4), so the bytes are close
// to the raw seed and almost never 0; layers 4 and 5 are all 0; layer 6 is
// 0 or 1. The seed is left where the last byte put it.
//
// Per surface pixel (depth test and write): for each light d = direction . n
// (not clamped) and min(255, d * diffuse + d^8 * specular); the per-channel
// maximum of 0 and the three lights, rounded, is the pixel. Then a strand:
// for s = 1 .. 7 the byte b of layer s - 1 at row u, column v of the noise
// (truncated fur coordinates); when b is not 0 the point 4s * n from the pixel
// (x and y rounded) gets depth z + 4s * n.z and colour b << 5 where that
// depth is nearer than the stored one, inside the strand window
// xStart + 2 < px <= xEnd - 2, yStart + 2 < py <= yEnd - 2 (which keeps the
// four workers' strands apart).
#include "core/random.h"
#include "render/advanced/phong.h"
#include "render/advanced/phong_lighting.h"

namespace {

constexpr size_t furLayerBytes = 512 * 512;

}  // namespace

void generateFurMap() {
  for (int layer = 0; layer < 9; ++layer) {
    randomSeed = 0x83A4;
    uint8_t* bytes = furMap + (size_t)layer * furLayerBytes;
    for (size_t i = 0; i < furLayerBytes; ++i) bytes[i] = (uint8_t)nextRandom(0, (int16_t)(layer - 4));
  }
}

void drawFurTriangle(const PhongCorner& a, const PhongCorner& b, const PhongCorner& c, const ScreenRegion& region) {
  walkPhongTriangle(a, b, c, region, drawFurSpan, nullptr);
}

void drawFurSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region, const void*) {
  PhongSpan s;
  if (!clipPhongSpan(y, a, b, region, &s)) return;
  const SpanLights l = loadSpanLights();
  const __m128 zero = _mm_setzero_ps(), limit = _mm_set1_ps(255.0f);
  const int32_t w = viewWidth;
  const int32_t left = region.xStart + 2, right = region.xEnd - 2;
  const int32_t top = region.yStart + 2, bottom = region.yEnd - 2;
  float* depth = floatDepth();
  const size_t row = (size_t)y * w;
  for (int32_t x = s.x; x < s.end; ++x, stepPhongSpan(s)) {
    const float z = _mm_cvtss_f32(s.values);
    if (!(z < depth[row + x])) continue;
    depth[row + x] = z;
    const __m128 n = unitNormal(s.normal);
    __m128 acc = zero;
    for (int i = 0; i < 3; ++i) {
      const __m128 d = dot4(l.direction[i], n);
      const __m128 c = _mm_add_ps(_mm_mul_ps(d, l.diffuse[i]), _mm_mul_ps(power8(d), l.specular[i]));
      acc = maxKeep(_mm_min_ps(c, limit), acc);
    }
    frameBuffer[row + x] = colourBytes(acc, 0);

    // Noise position; the upper clamp only keeps a stray coordinate inside
    // the layer.
    const __m128 uv = _mm_min_ps(_mm_max_ps(s.values, zero), _mm_set1_ps(511.0f));
    const int32_t iu = _mm_cvttss_si32(_mm_shuffle_ps(uv, uv, _MM_SHUFFLE(1, 1, 1, 1)));
    const int32_t iv = _mm_cvttss_si32(_mm_shuffle_ps(uv, uv, _MM_SHUFFLE(2, 2, 2, 2)));
    const uint8_t* noise = furMap + (size_t)iu * 512 + iv;
    for (int step = 1; step <= 7; ++step) {
      const uint32_t bits = noise[(size_t)(step - 1) * furLayerBytes];
      if (bits == 0) continue;
      const __m128 o = _mm_mul_ps(_mm_set1_ps((float)(4 * step)), n);
      const __m128i offset = _mm_cvtps_epi32(o);
      const int32_t px = x + _mm_cvtsi128_si32(offset);
      const int32_t py = y + _mm_cvtsi128_si32(_mm_shuffle_epi32(offset, _MM_SHUFFLE(1, 1, 1, 1)));
      if (px <= left || px > right || py <= top || py > bottom) continue;
      const float zs = z + _mm_cvtss_f32(_mm_shuffle_ps(o, o, _MM_SHUFFLE(2, 2, 2, 2)));
      const size_t p = (size_t)py * w + px;
      if (zs < depth[p]) {
        depth[p] = zs;
        frameBuffer[p] = bits << 5;
      }
    }
  }
}
