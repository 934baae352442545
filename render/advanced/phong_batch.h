// Four-pixel batches for the lit span fillers. A filler steps its span one
// pixel at a time (the attributes by repeated addition, the depth test or
// layer match per pixel, in order) and collects the pixels that are to be
// lit; every four of them are lit together, one pixel per lane, with
// exactly the per-pixel operations of the one-pixel formulas:
//   |n|^2 = (nx*nx + ny*ny) + (nz*nz + nw*nw), the unit normal n * rsqrt,
//   d = (nx*lx + ny*ly) + (nz*lz + nw*lw)  (the lane order of horizontalSum),
// so a batch lane gives the same bits as the pixel lit on its own.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "render/advanced/phong_lighting.h"
#include "render/advanced/phong_walk.h"

struct PixelBatch {
  int count = 0;
  int32_t x[4];
  __m128 normal[4], values[4];
  float weight[4];
  int32_t front[4];  // all ones: the fragment gets the highlight

  void add(int32_t column, const PhongSpan& s, int32_t isFront = 0, float w = 1.0f) {
    x[count] = column;
    normal[count] = s.normal;
    values[count] = s.values;
    front[count] = isFront;
    weight[count] = w;
    ++count;
  }
  // Adds the pixel only when `keep` is 1 (0 leaves the batch as it was), so
  // that a depth test needs no branch.
  void addIf(int32_t column, const PhongSpan& s, int keep) {
    x[count] = column;
    normal[count] = s.normal;
    values[count] = s.values;
    front[count] = 0;
    weight[count] = 1.0f;
    count += keep;
  }
  // The per-pixel flags and weights as lanes, read one by one (they were
  // written one by one, and a 16-byte load of them would wait).
  __m128 frontMask() const { return _mm_castsi128_ps(_mm_setr_epi32(front[0], front[1], front[2], front[3])); }
  __m128 weights() const { return _mm_setr_ps(weight[0], weight[1], weight[2], weight[3]); }
  // Unused lanes repeat the first pixel, so every lane holds ordinary values.
  void pad() {
    for (int i = count; i < 4; ++i) {
      x[i] = x[0];
      normal[i] = normal[0];
      values[i] = values[0];
      front[i] = front[0];
      weight[i] = weight[0];
    }
  }
};

// The depth test of the depth-writing modes without a branch: true (1) when
// z is nearer than the stored depth (false for a NaN), and the stored depth
// becomes z then.
inline int depthTestAndWrite(float* cell, __m128 values) {
  const __m128 stored = _mm_load_ss(cell);
  const int nearer = _mm_cvtss_f32(values) < _mm_cvtss_f32(stored);
  _mm_store_ss(cell, _mm_min_ss(values, stored));
  return nearer;
}

// The lights with every value broadcast to four lanes.
struct BatchLights {
  __m128 direction[3][4];
  __m128 diffuse[3][4], ambient[3][4], specular[3][4];
};

inline void loadBatchLights(BatchLights* l) {
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 4; ++c) {
      l->direction[i][c] = _mm_set1_ps(phongLights[i].direction[c]);
      l->diffuse[i][c] = _mm_set1_ps(phongLights[i].diffuse[c]);
      l->ambient[i][c] = _mm_set1_ps(phongLights[i].ambient[c]);
      l->specular[i][c] = _mm_set1_ps(phongLights[i].specular[c]);
    }
}

// What the raster workers hand their span fillers as the context: the lights
// broadcast once per worker and frame, and the index of the face being
// drawn. A filler called without a context broadcasts the lights itself.
struct LitSpanContext {
  const BatchLights* lights;
  int32_t face;
};

inline const BatchLights& spanLights(const void* context, BatchLights* local) {
  const LitSpanContext* c = static_cast<const LitSpanContext*>(context);
  if (c && c->lights) return *c->lights;
  loadBatchLights(local);
  return *local;
}

// The batch's unit normals (x, y, z, w lanes) and its depth, u and v lanes.
struct BatchPixels {
  __m128 nx, ny, nz, nw;
  __m128 z, u, v;
};

inline BatchPixels batchPixels(const PixelBatch& b) {
  BatchPixels p;
  __m128 a0 = b.normal[0], a1 = b.normal[1], a2 = b.normal[2], a3 = b.normal[3];
  _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
  const __m128 length2 =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, a0), _mm_mul_ps(a1, a1)), _mm_add_ps(_mm_mul_ps(a2, a2), _mm_mul_ps(a3, a3)));
  const __m128 r = approxReciprocalSqrt(length2);
  p.nx = _mm_mul_ps(a0, r);
  p.ny = _mm_mul_ps(a1, r);
  p.nz = _mm_mul_ps(a2, r);
  p.nw = _mm_mul_ps(a3, r);
  __m128 v0 = b.values[0], v1 = b.values[1], v2 = b.values[2], v3 = b.values[3];
  _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
  p.z = v0;
  p.u = v1;
  p.v = v2;
  return p;
}

inline __m128 batchDot(const BatchLights& l, int i, const BatchPixels& p) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.nx, l.direction[i][0]), _mm_mul_ps(p.ny, l.direction[i][1])),
                    _mm_add_ps(_mm_mul_ps(p.nz, l.direction[i][2]), _mm_mul_ps(p.nw, l.direction[i][3])));
}

inline __m128i texelBlue(__m128i t) { return _mm_and_si128(t, _mm_set1_epi32(0xFF)); }
inline __m128i texelGreen(__m128i t) { return _mm_and_si128(_mm_srli_epi32(t, 8), _mm_set1_epi32(0xFF)); }
inline __m128i texelRed(__m128i t) { return _mm_and_si128(_mm_srli_epi32(t, 16), _mm_set1_epi32(0xFF)); }

// The bilinear texel of each lane (blue, green, red), as bilinearTexel.
inline void batchBilinear(const BatchPixels& p, __m128 t[3]) {
  const __m128 limit = _mm_set1_ps(510.0f);
  const __m128 u = _mm_min_ps(p.u, limit), v = _mm_min_ps(p.v, limit);
  __m128i iu = _mm_cvttps_epi32(u), iv = _mm_cvttps_epi32(v);
  const __m128 fu = _mm_sub_ps(u, _mm_cvtepi32_ps(iu)), fv = _mm_sub_ps(v, _mm_cvtepi32_ps(iv));
  iu = _mm_andnot_si128(_mm_srai_epi32(iu, 31), iu);
  iv = _mm_andnot_si128(_mm_srai_epi32(iv, 31), iv);
  alignas(16) int32_t index[4];
  _mm_store_si128((__m128i*)index, _mm_add_epi32(_mm_slli_epi32(iv, 9), iu));
  const uint32_t *t0 = screen.texture + index[0], *t1 = screen.texture + index[1], *t2 = screen.texture + index[2],
                 *t3 = screen.texture + index[3];
  const __m128i texels[4] = {_mm_setr_epi32((int)t0[0], (int)t1[0], (int)t2[0], (int)t3[0]),
                             _mm_setr_epi32((int)t0[1], (int)t1[1], (int)t2[1], (int)t3[1]),
                             _mm_setr_epi32((int)t0[512], (int)t1[512], (int)t2[512], (int)t3[512]),
                             _mm_setr_epi32((int)t0[513], (int)t1[513], (int)t2[513], (int)t3[513])};
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 gu = _mm_sub_ps(one, fu), gv = _mm_sub_ps(one, fv);
  const __m128 w[4] = {_mm_mul_ps(gu, gv), _mm_mul_ps(fu, gv), _mm_mul_ps(gu, fv), _mm_mul_ps(fu, fv)};
  __m128 blue = _mm_mul_ps(_mm_cvtepi32_ps(texelBlue(texels[0])), w[0]);
  __m128 green = _mm_mul_ps(_mm_cvtepi32_ps(texelGreen(texels[0])), w[0]);
  __m128 red = _mm_mul_ps(_mm_cvtepi32_ps(texelRed(texels[0])), w[0]);
  for (int k = 1; k < 4; ++k) {
    blue = _mm_add_ps(blue, _mm_mul_ps(_mm_cvtepi32_ps(texelBlue(texels[k])), w[k]));
    green = _mm_add_ps(green, _mm_mul_ps(_mm_cvtepi32_ps(texelGreen(texels[k])), w[k]));
    red = _mm_add_ps(red, _mm_mul_ps(_mm_cvtepi32_ps(texelRed(texels[k])), w[k]));
  }
  t[0] = blue;
  t[1] = green;
  t[2] = red;
}

// Channel lanes (rounded to nearest, shifted right by `shift`) to four pixels
// 0x00RRGGBB with the fourth byte from `a`, each value saturated to a byte.
inline __m128i batchColours(__m128 b, __m128 g, __m128 r, __m128 a, int shift) {
  __m128i bi = _mm_cvtps_epi32(b), gi = _mm_cvtps_epi32(g), ri = _mm_cvtps_epi32(r), ai = _mm_cvtps_epi32(a);
  if (shift) {
    bi = _mm_srai_epi32(bi, 8);
    gi = _mm_srai_epi32(gi, 8);
    ri = _mm_srai_epi32(ri, 8);
    ai = _mm_srai_epi32(ai, 8);
  }
  // b0..b3 g0..g3 r0..r3 a0..a3, then interleaved into pixels.
  const __m128i x = _mm_packus_epi16(_mm_packs_epi32(bi, gi), _mm_packs_epi32(ri, ai));
  const __m128i y = _mm_unpacklo_epi8(x, _mm_srli_si128(x, 8));  // b0 r0 b1 r1 .. g0 a0 g1 a1 ..
  return _mm_unpacklo_epi8(y, _mm_srli_si128(y, 8));            // b0 g0 r0 a0 b1 ..
}

// Writes (or adds with per-byte saturation) the batch's first `count` pixels.
inline void storeBatch(const PixelBatch& b, __m128i colours, uint32_t* row, bool additive) {
  alignas(16) uint32_t c[4];
  _mm_store_si128((__m128i*)c, colours);
  for (int i = 0; i < b.count; ++i) row[b.x[i]] = additive ? addSaturated(row[b.x[i]], c[i]) : c[i];
}
