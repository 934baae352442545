// Texture and environment mapping: nearest texels of a 512 x 512 image,
// addressed by texel coordinates interpolated from the corners, with a depth
// test, over the shared triangle walk.
//
// Fixed point: 8 fraction bits for edge x, u, v, depth and their steps, 32-bit
// signed. Steps are exact truncating quotients (delta * 256) / dy along the
// edges and (right - left) / width along a span; u and v keep their fractions
// from the edges into the spans. A triangle with any corner's u or v outside
// 0..511 is not drawn. The texel of (u, v) is element
// ((v >> 8) * 512 + (u >> 8)) AND 0x3FFFF, so every lookup stays in the image.
// Spans of four pixels or more go four pixels at a time with the same result.
#include <immintrin.h>

#include "render/rasterizers.h"
#include "render/screen.h"
#include "render/span_walk.h"
#include "render/triangle_walk.h"

namespace {

// x, u, v and depth, in 8 fraction bits.
typedef FixedPointEdge<4> TexturedEdge;

inline int16_t cornerU(const TexturedCorner& c) { return (int16_t)(c.texCoords & 0xFFFF); }
inline int16_t cornerV(const TexturedCorner& c) { return (int16_t)(c.texCoords >> 16); }

inline int32_t edgeStep(int32_t dy, int32_t from, int32_t to) { return difference16(from, to) * 256 / dy; }

TexturedEdge makeEdge(const TexturedCorner& from, const TexturedCorner& to) {
  TexturedEdge e{{screenX(from.point) * 256, cornerU(from) * 256, cornerV(from) * 256, from.depth * 256},
                 {0, 0, 0, 0}};
  int32_t dy = difference16(screenY(from.point), screenY(to.point));
  if (dy != 0) {
    e.step[0] = edgeStep(dy, screenX(from.point), screenX(to.point));
    e.step[1] = edgeStep(dy, cornerU(from), cornerU(to));
    e.step[2] = edgeStep(dy, cornerV(from), cornerV(to));
    e.step[3] = edgeStep(dy, from.depth, to.depth);
  }
  return e;
}

inline bool texCoordsInImage(const TexturedCorner& c) {
  return cornerU(c) >= 0 && cornerU(c) < 512 && cornerV(c) >= 0 && cornerV(c) < 512;
}

// One textured span: depth, u and v stepped by truncated per-pixel
// quotients, each pixel taking the texel at (v >> 8, u >> 8).
struct TexturedSpanKernel {
  static constexpr bool alignedGroups = false;
  static constexpr bool enterAtZero = true;

  const uint32_t* image;
  int32_t ua, ub, va, vb, za, zb, du, dv, dz;
  uint32_t* frame;
  uint32_t* depth;
  __m128i zv, uv, vv, zStep, uStep, vStep;

  void setEnds(bool swapped, int32_t width) {
    if (swapped) {
      int32_t t = ua;
      ua = ub, ub = t;
      t = va;
      va = vb, vb = t;
      t = za;
      za = zb, zb = t;
    }
    du = (int32_t)((uint32_t)ub - (uint32_t)ua) / width;
    dv = (int32_t)((uint32_t)vb - (uint32_t)va) / width;
    dz = (int32_t)((uint32_t)zb - (uint32_t)za) / width;
  }
  void enter(int32_t k) {
    za = wrapStep(za, k, dz);
    va = wrapStep(va, k, dv);
    ua = wrapStep(ua, k, du);
  }
  void start(size_t offset) {
    frame = screen.frameBuffer + offset;
    depth = screen.depthBuffer + offset;
  }
  bool aligned() const { return true; }
  // Four pixels at a time: one lane per pixel for depth, u and v (the same
  // sums as pixel-by-pixel stepping), the four texels read singly, then a
  // masked select of the new and old pixels and depths.
  void beginGroups() {
    zv = laneSequence(za, dz), uv = laneSequence(ua, du), vv = laneSequence(va, dv);
    zStep = _mm_set1_epi32(wrapMul(dz, 4)), uStep = _mm_set1_epi32(wrapMul(du, 4));
    vStep = _mm_set1_epi32(wrapMul(dv, 4));
  }
  void group(__m128i within) {
    const __m128i stored = _mm_loadu_si128((const __m128i*)depth);
    const __m128i nearer = _mm_and_si128(_mm_cmpgt_epi32(stored, zv), within);
    if (_mm_movemask_ps(_mm_castsi128_ps(nearer)) != 0) {
      alignas(16) uint32_t index[4];
      const __m128i texelIndex = _mm_and_si128(
          _mm_add_epi32(_mm_slli_epi32(_mm_srai_epi32(vv, 8), 9), _mm_srai_epi32(uv, 8)), _mm_set1_epi32(0x3FFFF));
      _mm_store_si128((__m128i*)index, texelIndex);
      const __m128i texels = _mm_set_epi32((int32_t)image[index[3]], (int32_t)image[index[2]],
                                           (int32_t)image[index[1]], (int32_t)image[index[0]]);
      const __m128i old = _mm_loadu_si128((const __m128i*)frame);
      _mm_storeu_si128((__m128i*)frame, _mm_or_si128(_mm_and_si128(nearer, texels), _mm_andnot_si128(nearer, old)));
      _mm_storeu_si128((__m128i*)depth, _mm_or_si128(_mm_and_si128(nearer, zv), _mm_andnot_si128(nearer, stored)));
    }
    zv = _mm_add_epi32(zv, zStep);
    uv = _mm_add_epi32(uv, uStep);
    vv = _mm_add_epi32(vv, vStep);
    frame += 4, depth += 4;
  }
  void endGroups() {
    za = _mm_cvtsi128_si32(zv);
    ua = _mm_cvtsi128_si32(uv);
    va = _mm_cvtsi128_si32(vv);
  }
  void pixel() {
    if (za < (int32_t)*depth) {
      *frame = image[(((uint32_t)(va >> 8) << 9) + (uint32_t)(ua >> 8)) & 0x3FFFFu];
      *depth = (uint32_t)za;
    }
    za = wrapAdd(za, dz);
    ua = wrapAdd(ua, du);
    va = wrapAdd(va, dv);
    ++frame, ++depth;
  }
};

}  // namespace

void drawTexturedSpan(int32_t leftX, int32_t rightX, int32_t y, const uint32_t* image, int32_t leftU, int32_t leftV,
                      int32_t rightU, int32_t rightV, int32_t rightDepth, int32_t leftDepth, int32_t yStart,
                      int32_t yEnd) {
  TexturedSpanKernel kernel;
  kernel.image = image;
  kernel.ua = leftU, kernel.ub = rightU, kernel.va = leftV, kernel.vb = rightV;
  kernel.za = leftDepth, kernel.zb = rightDepth;
  walkSpan(leftX, rightX, y, yStart, yEnd, screen.viewWidth, kernel);
}

void drawTexturedTriangle(const TexturedCorner& a, const TexturedCorner& b, const TexturedCorner& c,
                          const uint32_t* image, int32_t yStart, int32_t yEnd) {
  if (!texCoordsInImage(a) || !texCoordsInImage(b) || !texCoordsInImage(c)) return;
  walkTriangle(a, b, c, yStart, yEnd, makeEdge, [=](int32_t y, const TexturedEdge& l, const TexturedEdge& s) {
    drawTexturedSpan(l.value[0] >> 8, s.value[0] >> 8, y, image, l.value[1], l.value[2], s.value[1], s.value[2],
                     s.value[3], l.value[3], yStart, yEnd);
  });
}
