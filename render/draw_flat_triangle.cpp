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
// Spans go through the shared span skeleton (render/span_walk.h): single
// pixels up to a 16-byte frame address, groups of four with one vector depth
// comparison and a masked select, then the rest as a group limited to them
// or singly — the same pixels as one at a time.
#include <immintrin.h>

#include "render/rasterizers.h"
#include "render/screen.h"
#include "render/span_walk.h"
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

// One span of flat colour: depth stepped by a truncated per-pixel quotient.
struct FlatSpanKernel {
  static constexpr bool alignedGroups = true;
  static constexpr bool enterAtZero = false;

  int32_t z, zb, dz;
  uint32_t colour;
  uint32_t* frame;
  uint32_t* depth;
  __m128i zv, colourV, step4;

  void setEnds(bool swapped, int32_t w) {
    if (swapped) {
      int32_t t = z;
      z = zb;
      zb = t;
    }
    dz = (int32_t)((uint32_t)zb - (uint32_t)z) / w;
  }
  void enter(int32_t k) { z = wrapStep(z, k, dz); }
  void start(size_t offset) {
    frame = screen.frameBuffer + offset;
    depth = screen.depthBuffer + offset;
  }
  bool aligned() const { return ((uintptr_t)frame & 15) == 0; }
  void pixel() {
    if (z < (int32_t)*depth) {
      *frame = colour;
      *depth = (uint32_t)z;
    }
    ++frame, ++depth;
    z = wrapAdd(z, dz);
  }
  void beginGroups() {
    colourV = _mm_set1_epi32((int32_t)colour);
    step4 = _mm_set1_epi32(wrapMul(dz, 4));
    zv = laneSequence(z, dz);
  }
  void group(__m128i within) {
    __m128i stored = _mm_load_si128((const __m128i*)depth);
    __m128i nearer = _mm_and_si128(_mm_cmpgt_epi32(stored, zv), within);
    __m128i oldColour = _mm_load_si128((const __m128i*)frame);
    _mm_store_si128((__m128i*)depth, _mm_or_si128(_mm_and_si128(nearer, zv), _mm_andnot_si128(nearer, stored)));
    _mm_store_si128((__m128i*)frame, _mm_or_si128(_mm_and_si128(nearer, colourV), _mm_andnot_si128(nearer, oldColour)));
    zv = _mm_add_epi32(zv, step4);
    frame += 4, depth += 4;
  }
  void endGroups() { z = _mm_cvtsi128_si32(zv); }
};

}  // namespace

void drawFlatSpan(int32_t leftDepth, int32_t rightDepth, int32_t leftX, int32_t rightX, int32_t y, uint32_t colour,
                  int32_t yStart, int32_t yEnd) {
  FlatSpanKernel kernel;
  kernel.z = leftDepth;
  kernel.zb = rightDepth;
  kernel.colour = colour;
  walkSpan(leftX, rightX, y, yStart, yEnd, screen.viewWidth, kernel);
}

void drawFlatTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c, int16_t zA, int16_t zB, int16_t zC,
                      uint32_t colour, int32_t yStart, int32_t yEnd) {
  walkTriangle(FlatCorner{a, zA}, FlatCorner{b, zB}, FlatCorner{c, zC}, yStart, yEnd, makeEdge,
               [=](int32_t y, const FlatEdge& l, const FlatEdge& s) {
                 drawFlatSpan(l.value[1], s.value[1], l.value[0] >> 10, s.value[0] >> 10, y, colour, yStart, yEnd);
               });
}
