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

}  // namespace

void drawTexturedSpan(int32_t leftX, int32_t rightX, int32_t y, const uint32_t* image, int32_t leftU, int32_t leftV,
                      int32_t rightU, int32_t rightV, int32_t rightDepth, int32_t leftDepth, int32_t yStart,
                      int32_t yEnd) {
  if (y < yStart || y >= yEnd) return;
  if (leftX == rightX) return;
  int32_t xa = leftX, xb = rightX, ua = leftU, ub = rightU, va = leftV, vb = rightV, za = leftDepth, zb = rightDepth;
  if (xa > xb) {
    xa = rightX, xb = leftX;
    ua = rightU, ub = leftU;
    va = rightV, vb = leftV;
    za = rightDepth, zb = leftDepth;
  }
  const int32_t w = screen.viewWidth;
  if (xa >= w || xb <= 0) return;
  const int32_t width = xb - xa;
  const int32_t du = (int32_t)((uint32_t)ub - (uint32_t)ua) / width;
  const int32_t dv = (int32_t)((uint32_t)vb - (uint32_t)va) / width;
  const int32_t dz = (int32_t)((uint32_t)zb - (uint32_t)za) / width;
  if (xa <= 0) {
    const int32_t k = -xa;
    za = wrapStep(za, k, dz);
    va = wrapStep(va, k, dv);
    ua = wrapStep(ua, k, du);
    xa = 0;
  }
  if (xb >= w) xb = w;

  const size_t row = (size_t)y * (size_t)w;
  uint32_t* frame = screen.frameBuffer + row + xa;
  uint32_t* depth = screen.depthBuffer + row + xa;
  int32_t u = ua, v = va, z = za, n = xb - xa;
  if (n >= 4) {
    // Four pixels at a time: one lane per pixel for depth, u and v (the same
    // sums as pixel-by-pixel stepping), the four texels read singly, then a
    // masked select of the new and old pixels and depths.
    auto lanes = [](int32_t a, int32_t d) {
      return _mm_set_epi32(wrapStep(a, 3, d), wrapStep(a, 2, d), wrapAdd(a, d), a);
    };
    __m128i zv = lanes(z, dz), uv = lanes(u, du), vv = lanes(v, dv);
    const __m128i zStep = _mm_set1_epi32(wrapMul(dz, 4)), uStep = _mm_set1_epi32(wrapMul(du, 4));
    const __m128i vStep = _mm_set1_epi32(wrapMul(dv, 4)), imageMask = _mm_set1_epi32(0x3FFFF);
    alignas(16) uint32_t index[4];
    for (; n >= 4; n -= 4, frame += 4, depth += 4) {
      const __m128i stored = _mm_loadu_si128((const __m128i*)depth);
      const __m128i nearer = _mm_cmpgt_epi32(stored, zv);
      if (_mm_movemask_ps(_mm_castsi128_ps(nearer)) != 0) {
        const __m128i texelIndex = _mm_and_si128(
            _mm_add_epi32(_mm_slli_epi32(_mm_srai_epi32(vv, 8), 9), _mm_srai_epi32(uv, 8)), imageMask);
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
    }
    z = _mm_cvtsi128_si32(zv);
    u = _mm_cvtsi128_si32(uv);
    v = _mm_cvtsi128_si32(vv);
  }
  for (; n > 0; --n, ++frame, ++depth) {
    if (z < (int32_t)*depth) {
      *frame = image[(((uint32_t)(v >> 8) << 9) + (uint32_t)(u >> 8)) & 0x3FFFFu];
      *depth = (uint32_t)z;
    }
    z = wrapAdd(z, dz);
    u = wrapAdd(u, du);
    v = wrapAdd(v, dv);
  }
}

void drawTexturedTriangle(const TexturedCorner& a, const TexturedCorner& b, const TexturedCorner& c,
                          const uint32_t* image, int32_t yStart, int32_t yEnd) {
  if (!texCoordsInImage(a) || !texCoordsInImage(b) || !texCoordsInImage(c)) return;
  walkTriangle(a, b, c, yStart, yEnd, makeEdge, [=](int32_t y, const TexturedEdge& l, const TexturedEdge& s) {
    drawTexturedSpan(l.value[0] >> 8, s.value[0] >> 8, y, image, l.value[1], l.value[2], s.value[1], s.value[2],
                     s.value[3], l.value[3], yStart, yEnd);
  });
}
