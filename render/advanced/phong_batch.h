// Pixel batches for the lit span fillers. A filler steps its span one pixel
// at a time (the attributes by repeated addition, the depth test or layer
// match per pixel, in order) and collects the pixels that are to be lit;
// every pixelLanes of them (4, or 8 in the AVX2 build; core/vecmath.h) are
// lit together, one pixel per lane, with exactly the per-pixel operations of
// the one-pixel formulas:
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
  int32_t x[pixelLanes];
  __m128 normal[pixelLanes], values[pixelLanes];
  alignas(32) float weight[pixelLanes];
  alignas(32) int32_t front[pixelLanes];  // all ones: the fragment gets the highlight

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
  bool full() const { return count == pixelLanes; }
  Lanes frontMask() const { return lanesFromBits(front); }
  Lanes weights() const { return lanesLoad(weight); }
  // Unused lanes repeat the first pixel, so every lane holds ordinary values.
  void pad() {
    for (int i = count; i < pixelLanes; ++i) {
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

// The lights with every value broadcast to all lanes.
struct BatchLights {
  Lanes direction[3][4];
  Lanes diffuse[3][4], ambient[3][4], specular[3][4];
};

inline void loadBatchLights(BatchLights* l) {
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 4; ++c) {
      l->direction[i][c] = lanesSet(sceneLights.phong[i].direction[c]);
      l->diffuse[i][c] = lanesSet(sceneLights.phong[i].diffuse[c]);
      l->ambient[i][c] = lanesSet(sceneLights.phong[i].ambient[c]);
      l->specular[i][c] = lanesSet(sceneLights.phong[i].specular[c]);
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
  Lanes nx, ny, nz, nw;
  Lanes z, u, v;
};

// Unit normals of lanes n[0..3] (x, y, z, w): |n|^2 summed in the lane order
// of horizontalSum, times its approximate reciprocal square root.
inline void unitNormalLanes(Lanes n[4]) {
  const Lanes length2 = lanesAdd(lanesAdd(lanesMul(n[0], n[0]), lanesMul(n[1], n[1])),
                                 lanesAdd(lanesMul(n[2], n[2]), lanesMul(n[3], n[3])));
  const Lanes r = lanesApproxReciprocalSqrt(length2);
  for (int c = 0; c < 4; ++c) n[c] = lanesMul(n[c], r);
}

inline BatchPixels batchPixels(const PixelBatch& b) {
  BatchPixels p;
  Lanes n[4], v[4];
  lanesTranspose(b.normal, n);
  unitNormalLanes(n);
  p.nx = n[0];
  p.ny = n[1];
  p.nz = n[2];
  p.nw = n[3];
  lanesTranspose(b.values, v);
  p.z = v[0];
  p.u = v[1];
  p.v = v[2];
  return p;
}

// d^8 and d^16 by repeated squaring, as power8 and power16.
inline Lanes lanesPower8(Lanes d) {
  const Lanes d2 = lanesMul(d, d), d4 = lanesMul(d2, d2);
  return lanesMul(d4, d4);
}
inline Lanes lanesPower16(Lanes d) {
  const Lanes d8 = lanesPower8(d);
  return lanesMul(d8, d8);
}

inline Lanes batchDot(const BatchLights& l, int i, const BatchPixels& p) {
  return lanesAdd(lanesAdd(lanesMul(p.nx, l.direction[i][0]), lanesMul(p.ny, l.direction[i][1])),
                  lanesAdd(lanesMul(p.nz, l.direction[i][2]), lanesMul(p.nw, l.direction[i][3])));
}

// The bilinear texel of each lane (blue, green, red), as bilinearTexel.
inline void batchBilinear(const BatchPixels& p, Lanes t[3]) {
  const Lanes limit = lanesSet(510.0f);
  const Lanes u = lanesMin(p.u, limit), v = lanesMin(p.v, limit);
  LanesI iu = lanesTruncate(u), iv = lanesTruncate(v);
  const Lanes fu = lanesSub(u, lanesFloat(iu)), fv = lanesSub(v, lanesFloat(iv));
  iu = lanesIAndNot(lanesIShiftRightSigned<31>(iu), iu);
  iv = lanesIAndNot(lanesIShiftRightSigned<31>(iv), iv);
  alignas(32) int32_t index[pixelLanes];
  lanesIStore(index, lanesIAdd(lanesIShiftLeft<9>(iv), iu));
  static const int corner[4] = {0, 1, 512, 513};
  const Lanes one = lanesSet(1.0f);
  const Lanes gu = lanesSub(one, fu), gv = lanesSub(one, fv);
  const Lanes w[4] = {lanesMul(gu, gv), lanesMul(fu, gv), lanesMul(gu, fv), lanesMul(fu, fv)};
  const LanesI byte = lanesISet(0xFF);
  for (int k = 0; k < 4; ++k) {
    alignas(32) int32_t texel[pixelLanes];
    for (int i = 0; i < pixelLanes; ++i) texel[i] = (int32_t)screen.texture[index[i] + corner[k]];
    const LanesI t4 = lanesILoad(texel);
    const Lanes blue = lanesMul(lanesFloat(lanesIAnd(t4, byte)), w[k]);
    const Lanes green = lanesMul(lanesFloat(lanesIAnd(lanesIShiftRight<8>(t4), byte)), w[k]);
    const Lanes red = lanesMul(lanesFloat(lanesIAnd(lanesIShiftRight<16>(t4), byte)), w[k]);
    t[0] = k ? lanesAdd(t[0], blue) : blue;
    t[1] = k ? lanesAdd(t[1], green) : green;
    t[2] = k ? lanesAdd(t[2], red) : red;
  }
}

// Four lanes of channels (rounded to nearest, shifted right by `shift`) to
// four pixels 0x00RRGGBB with the fourth byte from `a`, each value saturated
// to a byte.
inline __m128i packColours(__m128 b, __m128 g, __m128 r, __m128 a, int shift) {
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

// The batch's pixels from channel lanes, four at a time.
struct BatchColours {
  alignas(32) uint32_t pixel[pixelLanes];
};

inline BatchColours batchColours(Lanes b, Lanes g, Lanes r, Lanes a, int shift) {
  BatchColours c;
  for (int k = 0; k < pixelLanes / 4; ++k)
    _mm_store_si128((__m128i*)(c.pixel + 4 * k), packColours(lanesQuarter(b, k), lanesQuarter(g, k),
                                                             lanesQuarter(r, k), lanesQuarter(a, k), shift));
  return c;
}

// Writes (or adds with per-byte saturation) the batch's first `count` pixels.
inline void storeBatch(const PixelBatch& b, const BatchColours& colours, uint32_t* row, bool additive) {
  for (int i = 0; i < b.count; ++i)
    row[b.x[i]] = additive ? addSaturated(row[b.x[i]], colours.pixel[i]) : colours.pixel[i];
}
