// Modes 17 "Glass like rendering" and 18 "Glass + texture mapping rendering":
// every fragment of every surface is lit and added to the picture with
// per-byte saturation, without a depth test. The depth pre-pass has left the
// nearest depth P of each pixel; a fragment of depth z is the front surface
// when z - 1.1 < P <= z + 1.1, and only the front surface gets a highlight.
//
// Mode 17, per light: d = direction . n with n.z made non-negative (back
// faces are lit like front faces), min(255, d * diffuse + spec + ambient)
// with spec = d^8 * specular on the front surface; the per-channel maximum
// of 0 and the three lights, rounded, is added (all four bytes).
// Mode 18, per light: max(0, d) * diffuse + spec + ambient with
// spec = d^16 * specular (from the unclamped d) on the front surface; the
// maximum of 0 and the three, limited to 255, times the bilinear texel,
// rounded and divided by 256, is added.
// Pixels are lit pixelLanes at a time (phong_batch.h); one or two left at a span's
// end are lit one by one, which gives the same bits.
#include "render/advanced/glass_spans.h"

#include "render/advanced/phong.h"

namespace {

// One fragment with the lights' vectors as they are (channels in lanes).
uint32_t glassColour(const SpanLights& l, __m128 normal, int32_t front) {
  const __m128 absZ = _mm_castsi128_ps(_mm_set_epi32(-1, 0x7FFFFFFF, -1, -1));
  const __m128 mask = _mm_castsi128_ps(_mm_set1_epi32(front));
  const __m128 n = _mm_and_ps(unitNormal(normal), absZ), limit = _mm_set1_ps(255.0f);
  __m128 acc = _mm_setzero_ps();
  for (int i = 0; i < 3; ++i) {
    const __m128 d = dot4(l.direction[i], n);
    const __m128 spec = _mm_and_ps(_mm_mul_ps(power8(d), l.specular[i]), mask);
    const __m128 c = _mm_add_ps(_mm_add_ps(_mm_mul_ps(d, l.diffuse[i]), spec), l.ambient[i]);
    acc = maxKeep(_mm_min_ps(c, limit), acc);
  }
  return colourBytes(acc, 0);
}

uint32_t texturedGlassColour(const SpanLights& l, __m128 normal, __m128 values, int32_t front, float weight) {
  const __m128 zero = _mm_setzero_ps(), mask = _mm_castsi128_ps(_mm_set1_epi32(front));
  const __m128 n = unitNormal(normal);
  __m128 acc = zero;
  for (int i = 0; i < 3; ++i) {
    const __m128 d = dot4(l.direction[i], n);
    const __m128 spec = _mm_and_ps(_mm_mul_ps(power16(d), l.specular[i]), mask);
    acc = maxKeep(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_max_ps(d, zero), l.diffuse[i]), spec), l.ambient[i]), acc);
  }
  acc = _mm_mul_ps(_mm_min_ps(acc, _mm_set1_ps(255.0f)), bilinearTexel(values));
  acc = _mm_min_ps(_mm_mul_ps(acc, _mm_set1_ps(weight)), _mm_set1_ps(65535.0f));
  return colourBytes(acc, 8);
}

void lightGlassBatch(PixelBatch& b, const BatchLights& l, uint32_t* row) {
  if (b.count <= 2) {
    const SpanLights one = loadSpanLights();
    for (int i = 0; i < b.count; ++i) row[b.x[i]] = addSaturated(row[b.x[i]], glassColour(one, b.normal[i], b.front[i]));
    b.count = 0;
    return;
  }
  b.pad();
  BatchPixels p = batchPixels(b);
  p.nz = lanesClearSign(p.nz);
  const Lanes front = b.frontMask();
  const Lanes limit = lanesSet(255.0f), zero = lanesZero();
  Lanes acc[4] = {zero, zero, zero, zero};
  for (int i = 0; i < 3; ++i) {
    const Lanes d = batchDot(l, i, p), d8 = lanesPower8(d);
    for (int c = 0; c < 4; ++c) {
      const Lanes spec = lanesAnd(lanesMul(d8, l.specular[i][c]), front);
      const Lanes v = lanesAdd(lanesAdd(lanesMul(d, l.diffuse[i][c]), spec), l.ambient[i][c]);
      acc[c] = lanesMax(lanesMin(v, limit), acc[c]);
    }
  }
  storeBatch(b, batchColours(acc[0], acc[1], acc[2], acc[3], 0), row, true);
  b.count = 0;
}

// All ones when z - 1.1 < stored <= z + 1.1, else 0; without a branch, since
// the outcome follows no pattern a predictor could learn.
inline int32_t frontFlag(float z, float stored) {
  const __m128 zv = _mm_set_ss(z), p = _mm_set_ss(stored), t = _mm_set_ss(frontTolerance);
  return _mm_cvtsi128_si32(
      _mm_castps_si128(_mm_and_ps(_mm_cmplt_ss(_mm_sub_ss(zv, t), p), _mm_cmple_ss(p, _mm_add_ss(zv, t)))));
}

}  // namespace

void lightTexturedGlassBatch(PixelBatch& b, const BatchLights& l, uint32_t* row) {
  if (b.count <= 2) {
    const SpanLights one = loadSpanLights();
    for (int i = 0; i < b.count; ++i)
      row[b.x[i]] = addSaturated(row[b.x[i]], texturedGlassColour(one, b.normal[i], b.values[i], b.front[i], b.weight[i]));
    b.count = 0;
    return;
  }
  b.pad();
  const BatchPixels p = batchPixels(b);
  const Lanes front = b.frontMask();
  const Lanes weight = b.weights();
  const Lanes limit = lanesSet(255.0f), wideLimit = lanesSet(65535.0f), zero = lanesZero();
  Lanes acc[3] = {zero, zero, zero};
  // Without a front fragment the highlight term is +0 in every lane, and
  // adding +0 to max(0, d) * diffuse (never -0) changes nothing: skipped.
  const bool anyFront = lanesAnySet(front);
  for (int i = 0; i < 3; ++i) {
    const Lanes d = batchDot(l, i, p), lit = lanesMax(d, zero);
    if (anyFront) {
      const Lanes d16 = lanesPower16(d);
      for (int c = 0; c < 3; ++c) {
        const Lanes spec = lanesAnd(lanesMul(d16, l.specular[i][c]), front);
        acc[c] = lanesMax(lanesAdd(lanesAdd(lanesMul(lit, l.diffuse[i][c]), spec), l.ambient[i][c]), acc[c]);
      }
    } else {
      for (int c = 0; c < 3; ++c)
        acc[c] = lanesMax(lanesAdd(lanesMul(lit, l.diffuse[i][c]), l.ambient[i][c]), acc[c]);
    }
  }
  Lanes t[3];
  batchBilinear(p, t);
  for (int c = 0; c < 3; ++c)
    acc[c] = lanesMin(lanesMul(lanesMul(lanesMin(acc[c], limit), t[c]), weight), wideLimit);
  storeBatch(b, batchColours(acc[0], acc[1], acc[2], zero, 8), row, true);
  b.count = 0;
}

void drawGlassSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                   const void* context) {
  PhongSpan s;
  if (!clipPhongSpan(y, a, b, region, &s)) return;
  const size_t row = (size_t)y * screen.viewWidth;
  const float* depth = floatDepth() + row;
  uint32_t* frame = screen.frameBuffer + row;
  prefetchNextRow(y, s, region, depth, 4, frame);
  BatchLights local;
  const BatchLights& lights = spanLights(context, &local);
  PixelBatch batch;
  for (int32_t x = s.x; x < s.end; ++x, stepPhongSpan(s)) {
    batch.add(x, s, frontFlag(_mm_cvtss_f32(s.values), depth[x]));
    if (batch.full()) lightGlassBatch(batch, lights, frame);
  }
  if (batch.count) lightGlassBatch(batch, lights, frame);
}

void drawGlassTexturedSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                           const void* context) {
  PhongSpan s;
  if (!clipPhongSpan(y, a, b, region, &s)) return;
  const size_t row = (size_t)y * screen.viewWidth;
  const float* depth = floatDepth() + row;
  uint32_t* frame = screen.frameBuffer + row;
  prefetchNextRow(y, s, region, depth, 4, frame);
  BatchLights local;
  const BatchLights& lights = spanLights(context, &local);
  PixelBatch batch;
  for (int32_t x = s.x; x < s.end; ++x, stepPhongSpan(s)) {
    batch.add(x, s, frontFlag(_mm_cvtss_f32(s.values), depth[x]));
    if (batch.full()) lightTexturedGlassBatch(batch, lights, frame);
  }
  if (batch.count) lightTexturedGlassBatch(batch, lights, frame);
}
