// Flat shading: one colour per triangle, with a depth test.
//
// Fixed point: 10 fraction bits (value * 1024) for edge x, depth and their
// steps, in 32-bit integers. An edge's steps are delta * 1024 / dy formed
// through the truncated reciprocal 65536 / dy and a shift by 6. The rows come
// from the shared triangle walk (render/triangle_walk.h); a span covers the
// pixels from its left end up to but excluding its right end.
//
// Every row is drawn as the two edges give it, in either order: a thin
// triangle whose rounded corners are collinear still covers the pixels
// between its truncated edges, which are exactly the pixels its neighbours'
// spans leave between them, so a closed mesh shows no holes. Near a sharp
// corner the truncated steps can carry the two edges of one triangle past
// each other; that row then covers a pixel or two that the neighbour across
// the edge covers too (the depth test decides between them). Skipping such
// rows instead opens holes wherever rounding has turned a thin triangle
// over, so the rows are kept. The other rasterizers walk their edges the
// same way.
//
// Spans of four pixels or more are filled in three phases: single pixels up
// to a 16-byte frame address, groups of four with one vector depth comparison
// and a masked select, then the rest singly — the same pixels as one at a time.
#include <immintrin.h>

#include "render/rasterizers.h"
#include "render/screen.h"
#include "render/triangle_walk.h"

namespace {

struct FlatCorner {
  ScreenPoint point;
  int16_t depth;
};

// x and depth, in 10 fraction bits.
typedef FixedPointEdge<2> FlatEdge;

FlatEdge makeEdge(const FlatCorner& from, const FlatCorner& to) {
  FlatEdge e{{screenX(from.point) * 1024, from.depth * 1024}, {0, 0}};
  int32_t dy = difference16(screenY(from.point), screenY(to.point));
  if (dy != 0) {
    int32_t r = 65536 / dy;
    e.step[0] = wrapMul(r, difference16(screenX(from.point), screenX(to.point))) >> 6;
    e.step[1] = wrapMul(r, difference16(from.depth, to.depth)) >> 6;
  }
  return e;
}

inline void flatPixel(uint32_t* frame, uint32_t* depth, int32_t z, uint32_t colour) {
  if (z < (int32_t)*depth) {
    *frame = colour;
    *depth = (uint32_t)z;
  }
}

}  // namespace

void drawFlatSpan(int32_t leftDepth, int32_t rightDepth, int32_t leftX, int32_t rightX, int32_t y, uint32_t colour,
                  int32_t yStart, int32_t yEnd) {
  if (y < yStart || y >= yEnd) return;
  if (leftX == rightX) return;
  int32_t xa = leftX, xb = rightX, za = leftDepth, zb = rightDepth;
  if (xa > xb) {
    xa = rightX, xb = leftX;
    za = rightDepth, zb = leftDepth;
  }
  const int32_t w = screen.viewWidth;
  if (xa >= w || xb <= 0) return;
  const int32_t dz = (int32_t)((uint32_t)zb - (uint32_t)za) / (xb - xa);
  if (xa < 0) {
    za = wrapStep(za, -xa, dz);
    xa = 0;
  }
  if (xb > w) xb = w;

  const size_t row = (size_t)y * (size_t)w;
  uint32_t* frame = screen.frameBuffer + row + xa;
  uint32_t* depth = screen.depthBuffer + row + xa;
  int32_t n = xb - xa, z = za;
  if (n >= 4) {
    while (((uintptr_t)frame & 15) != 0) {
      flatPixel(frame++, depth++, z, colour);
      z = wrapAdd(z, dz);
      --n;
    }
    const __m128i colourV = _mm_set1_epi32((int32_t)colour);
    const __m128i step4 = _mm_set1_epi32(wrapMul(dz, 4));
    __m128i zv = _mm_set_epi32(wrapStep(z, 3, dz), wrapStep(z, 2, dz), wrapAdd(z, dz), z);
    for (; n >= 4; n -= 4, frame += 4, depth += 4) {
      __m128i stored = _mm_load_si128((const __m128i*)depth);
      __m128i nearer = _mm_cmpgt_epi32(stored, zv);
      __m128i oldColour = _mm_load_si128((const __m128i*)frame);
      _mm_store_si128((__m128i*)depth, _mm_or_si128(_mm_and_si128(nearer, zv), _mm_andnot_si128(nearer, stored)));
      _mm_store_si128((__m128i*)frame,
                      _mm_or_si128(_mm_and_si128(nearer, colourV), _mm_andnot_si128(nearer, oldColour)));
      zv = _mm_add_epi32(zv, step4);
    }
    z = _mm_cvtsi128_si32(zv);
  }
  for (; n > 0; --n) {
    flatPixel(frame++, depth++, z, colour);
    z = wrapAdd(z, dz);
  }
}

void drawFlatTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c, int16_t zA, int16_t zB, int16_t zC,
                      uint32_t colour, int32_t yStart, int32_t yEnd) {
  walkTriangle(FlatCorner{a, zA}, FlatCorner{b, zB}, FlatCorner{c, zC}, yStart, yEnd, makeEdge,
               [=](int32_t y, const FlatEdge& l, const FlatEdge& s) {
                 drawFlatSpan(l.value[1], s.value[1], l.value[0] >> 10, s.value[0] >> 10, y, colour, yStart, yEnd);
               });
}
