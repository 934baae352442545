// Mode 16 "Tex. with bilinear filtering + Phong" and the textured walk of the
// lit modes.
//
// Per pixel: depth test and write as in mode 15; for each light
// d = max(0, direction . n) and d * diffuse + d^16 * specular (no ambient);
// the per-channel maximum of 0 and the three, limited to 255, times the
// bilinear texel, rounded and divided by 256 (at most 254). The pixels that
// pass the depth test are lit pixelLanes at a time (one or two left at a span's
// end one by one; both give the same bits).
#include "render/advanced/phong.h"
#include "render/advanced/phong_batch.h"

namespace {

// One pixel with the lights' vectors as they are (channels in lanes).
uint32_t texturedPhongColour(const SpanLights& l, __m128 normal, __m128 values) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 n = unitNormal(normal);
  __m128 acc = zero;
  for (int i = 0; i < 3; ++i) {
    const __m128 d = _mm_max_ps(dot4(l.direction[i], n), zero);
    acc = maxKeep(_mm_add_ps(_mm_mul_ps(d, l.diffuse[i]), _mm_mul_ps(power16(d), l.specular[i])), acc);
  }
  acc = _mm_min_ps(acc, _mm_set1_ps(255.0f));
  return colourBytes(_mm_mul_ps(acc, bilinearTexel(values)), 8);
}

void lightBatch(PixelBatch& b, const BatchLights& l, uint32_t* row) {
  if (b.count <= 2) {
    const SpanLights one = loadSpanLights();
    for (int i = 0; i < b.count; ++i) row[b.x[i]] = texturedPhongColour(one, b.normal[i], b.values[i]);
    b.count = 0;
    return;
  }
  b.pad();
  const BatchPixels p = batchPixels(b);
  const Lanes limit = lanesSet(255.0f), zero = lanesZero();
  Lanes acc[3] = {zero, zero, zero};
  for (int i = 0; i < 3; ++i) {
    const Lanes d = lanesMax(batchDot(l, i, p), zero), d16 = lanesPower16(d);
    for (int c = 0; c < 3; ++c)
      acc[c] = lanesMax(lanesAdd(lanesMul(d, l.diffuse[i][c]), lanesMul(d16, l.specular[i][c])), acc[c]);
  }
  Lanes t[3];
  batchBilinear(p, t);
  for (int c = 0; c < 3; ++c) acc[c] = lanesMul(lanesMin(acc[c], limit), t[c]);
  storeBatch(b, batchColours(acc[0], acc[1], acc[2], zero, 8), row, false);
  b.count = 0;
}

}  // namespace

void drawTexturedPhongTriangle(const PhongCorner& a, const PhongCorner& b, const PhongCorner& c,
                               const ScreenRegion& region, PhongSpanFiller fill, const void* context) {
  walkPhongTriangle(a, b, c, region, fill, context);
}

void drawTexturedPhongSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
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
