// Bump mapping: environment mapping whose lookup is pushed, pixel by pixel,
// by the slope of the height field bumpMap at the pixel's texture position.
//
// Fixed point: 8 fraction bits for x, depth, the texture coordinates (tu, tv)
// and the environment coordinates (eu, ev). Along an edge x and depth step by
// (delta * 256) / dy (exact, truncating), the four coordinates by
// delta * 255 * r rounded, r the approximate reciprocal of dy, so they reach
// only 255/256 of their change along an edge. Along a span the coordinates
// step by (right - left) / width in single precision, rounded, the depth by
// the exact truncating quotient. At a pixel nearer than the stored depth the
// height field's slope at texel (tu >> 8, tv >> 8), gx = left - right and
// gy = up - down (neighbours wrapping around the map, read from the field's
// slope table, render/bump_slopes.h), pushes the lookup: the pixel takes the
// envMap texel at column (eu >> 8) + gx and row (ev >> 8) + gy, or black when
// that leaves the map, and the depth (depth * 256) is stored. Texture
// coordinates outside the map wrap; no triangle is rejected for them.
// Spans of four pixels or more go four pixels at a time (one lane per pixel,
// masked select of the pixels that pass), with the same result as one pixel
// at a time.
#include "render/classic_texture_rasterizers.h"
#include "render/coordinate_walk.h"
#include "render/screen.h"

namespace {

CoordinateCorner<4> walkCorner(const BumpCorner& c) {
  return CoordinateCorner<4>{c.point, c.depth,
                             {packedU(c.texCoords), packedV(c.texCoords), packedU(c.envCoords), packedV(c.envCoords)}};
}

}  // namespace

void drawBumpSpan(int32_t y, const int32_t* leftCoords, const int32_t* rightCoords, int32_t leftX, int32_t rightX,
                  int32_t leftDepth, int32_t rightDepth, const uint32_t* slopes, const uint32_t* environment,
                  int32_t yStart, int32_t yEnd) {
  const int32_t w = screen.viewWidth;
  OrderedSpan span;
  if (!orderSpan(y, yStart, yEnd, leftX, rightX, leftDepth, rightDepth, leftCoords, rightCoords, w, &span)) return;
  int32_t xa = span.xa, xb = span.xb;
  const int32_t za = span.za, zb = span.zb;
  const int32_t* a = span.a;
  const int32_t* b = span.b;
  const int32_t width = xb - xa;
  int32_t coord[4] = {a[0], a[1], a[2], a[3]}, step[4];
  roundedSpanSteps4(a, b, width, step);
  const int32_t dz = truncatedSpanStep(za, zb, width);
  int32_t z = za;
  if (xa < 0) {
    const int32_t k = -xa;
    z = wrapStep(z, k, dz);
    for (int i = 0; i < 4; ++i) coord[i] = wrapStep(coord[i], k, step[i]);
    xa = 0;
  }
  if (xb >= w) xb = w;

  const size_t row = (size_t)y * (size_t)w;
  uint32_t* frame = screen.frameBuffer + row + xa;
  uint32_t* depth = screen.depthBuffer + row + xa;
  int32_t tu = coord[0], tv = coord[1], eu = coord[2], ev = coord[3];
  int32_t n = xb - xa;
  if (n >= 4) {
    __m128i zv = laneSequence(z, dz), tuv = laneSequence(tu, step[0]), tvv = laneSequence(tv, step[1]);
    __m128i euv = laneSequence(eu, step[2]), evv = laneSequence(ev, step[3]);
    const __m128i zStep = _mm_set1_epi32(wrapMul(dz, 4)), tuStep = _mm_set1_epi32(wrapMul(step[0], 4));
    const __m128i tvStep = _mm_set1_epi32(wrapMul(step[1], 4)), euStep = _mm_set1_epi32(wrapMul(step[2], 4));
    const __m128i evStep = _mm_set1_epi32(wrapMul(step[3], 4));
    for (; n >= 4; n -= 4, frame += 4, depth += 4) {
      const __m128i stored = _mm_loadu_si128((const __m128i*)depth);
      const __m128i nearer = _mm_cmpgt_epi32(stored, zv);
      if (_mm_movemask_ps(_mm_castsi128_ps(nearer)) != 0) {
        __m128i inside;
        const __m128i e = bumpedEnvironmentIndices(slopes, tuv, tvv, euv, evv, &inside);
        storeNearer(frame, depth, nearer, _mm_and_si128(inside, gatherTexels(environment, e)), zv, stored);
      }
      zv = _mm_add_epi32(zv, zStep);
      tuv = _mm_add_epi32(tuv, tuStep);
      tvv = _mm_add_epi32(tvv, tvStep);
      euv = _mm_add_epi32(euv, euStep);
      evv = _mm_add_epi32(evv, evStep);
    }
    z = _mm_cvtsi128_si32(zv);
    tu = _mm_cvtsi128_si32(tuv);
    tv = _mm_cvtsi128_si32(tvv);
    eu = _mm_cvtsi128_si32(euv);
    ev = _mm_cvtsi128_si32(evv);
  }
  for (; n > 0; --n, ++frame, ++depth) {
    if (z < (int32_t)*depth) {
      const int32_t e = bumpedEnvironmentIndex(slopes, tu, tv, eu, ev);
      *frame = e >= 0 ? environment[e] : 0u;
      *depth = (uint32_t)z;
    }
    z = wrapAdd(z, dz);
    tu = wrapAdd(tu, step[0]);
    tv = wrapAdd(tv, step[1]);
    eu = wrapAdd(eu, step[2]);
    ev = wrapAdd(ev, step[3]);
  }
}

void drawBumpTriangle(const BumpCorner& a, const BumpCorner& b, const BumpCorner& c, const uint32_t* environment,
                      const uint32_t* slopes, int32_t yStart, int32_t yEnd) {
  auto span = [&](int32_t y, int32_t leftX, int32_t rightX, int32_t leftDepth, int32_t rightDepth,
                  const int32_t* leftCoords, const int32_t* rightCoords) {
    drawBumpSpan(y, leftCoords, rightCoords, leftX, rightX, leftDepth, rightDepth, slopes, environment, yStart,
                 yEnd);
  };
  walkCoordinateTriangle<4, 8>(walkCorner(a), walkCorner(b), walkCorner(c), yStart, yEnd,
                               stepsByApproxReciprocal<4>, span);
}
