// Mode 15 "Real Phongs Shading" and the untextured walk of the lit modes.
//
// Per pixel: depth test (strictly nearer, so the first of two equal depths
// keeps the pixel) and depth write; the interpolated normal normalised; for
// each light d = direction . n (not clamped) and
// (d * diffuse + ambient + d^8 * specular) * material, limited to 65535; the
// per-channel maximum of 0 and the three lights, rounded, divided by 256.
// The pixels that pass the depth test are lit pixelLanes at a time (one or two
// left at a span's end one by one; both give the same bits).
#include "render/advanced/phong.h"
#include "render/advanced/phong_batch.h"

namespace {

// One pixel with the lights' vectors as they are (channels in lanes).
uint32_t phongColour(const SpanLights& l, __m128 normal) {
  const __m128 material = _mm_setr_ps(51.0f, 51.0f, 170.0f, 0.0f), limit = _mm_set1_ps(65535.0f);
  const __m128 n = unitNormal(normal);
  __m128 acc = _mm_setzero_ps();
  for (int i = 0; i < 3; ++i) {
    const __m128 d = dot4(l.direction[i], n);
    __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(d, l.diffuse[i]), l.ambient[i]), _mm_mul_ps(power8(d), l.specular[i]));
    acc = maxKeep(_mm_min_ps(_mm_mul_ps(v, material), limit), acc);
  }
  return colourBytes(acc, 8);
}

void lightBatch(PixelBatch& b, const BatchLights& l, uint32_t* row) {
  if (b.count <= 2) {
    const SpanLights one = loadSpanLights();
    for (int i = 0; i < b.count; ++i) row[b.x[i]] = phongColour(one, b.normal[i]);
    b.count = 0;
    return;
  }
  b.pad();
  const BatchPixels p = batchPixels(b);
  const Lanes material[3] = {lanesSet(51.0f), lanesSet(51.0f), lanesSet(170.0f)};
  const Lanes limit = lanesSet(65535.0f), zero = lanesZero();
  Lanes acc[3] = {zero, zero, zero};
  for (int i = 0; i < 3; ++i) {
    const Lanes d = batchDot(l, i, p), d8 = lanesPower8(d);
    for (int c = 0; c < 3; ++c) {
      Lanes v = lanesAdd(lanesAdd(lanesMul(d, l.diffuse[i][c]), l.ambient[i][c]), lanesMul(d8, l.specular[i][c]));
      v = lanesMin(lanesMul(v, material[c]), limit);
      acc[c] = lanesMax(v, acc[c]);
    }
  }
  storeBatch(b, batchColours(acc[0], acc[1], acc[2], zero, 8), row, false);
  b.count = 0;
}

}  // namespace

void drawPhongTriangle(const PhongCorner& a, const PhongCorner& b, const PhongCorner& c, const ScreenRegion& region,
                       PhongSpanFiller fill, const void* context) {
  walkPhongTriangle(a, b, c, region, fill, context);
}

void drawPhongSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                   const void* context) {
  PhongSpan s;
  if (!clipPhongSpan(y, a, b, region, &s)) return;
  const size_t row = (size_t)y * screen.viewWidth;
  float* depth = floatDepth() + row;
  uint32_t* frame = screen.frameBuffer + row;
  prefetchNextRow(y, s, region, depth, 4, frame);
  BatchLights local;
  const BatchLights* lights = nullptr;
  PixelBatch batch;
  for (int32_t x = s.x; x < s.end; ++x, stepPhongSpan(s)) {
    batch.addIf(x, s, depthTestAndWrite(depth + x, s.values));
    if (batch.full()) {
      if (!lights) lights = &spanLights(context, &local);
      lightBatch(batch, *lights, frame);
    }
  }
  if (batch.count) {
    if (!lights) lights = &spanLights(context, &local);
    lightBatch(batch, *lights, frame);
  }
}
