// Bump and texture mapping: the pushed environment lookup of bump mapping
// multiplied, byte by byte, by the texture texel; the height field and the
// texture are addressed by the same texture coordinates, so the relief lines
// up with the picture.
//
// Fixed point: 8 fraction bits for x, depth and the six coordinates: the
// height-field coordinates (tu, tv), the environment coordinates (eu, ev) and
// the texture coordinates (su, sv). Along an edge x and depth step by
// (delta * 256) / dy (exact, truncating), the coordinates by delta / (dy / 255)
// in single precision, rounded. Along a span all six coordinates and the depth
// step by (right - left) / width in single precision, rounded. A pixel nearer
// than the stored depth takes the bump mode's pushed envMap texel E and the
// texture texel T at (su >> 8, sv >> 8) (wrapping) and gets (E * T) >> 8 in
// each of its four bytes; where the pushed lookup leaves the environment map
// it is black and the texture is not read. The depth stored is depth * 256.
// Spans of four pixels or more go four pixels at a time (one lane per pixel,
// masked select of the pixels that pass), with the same result as one pixel
// at a time.
#include "render/classic_texture_rasterizers.h"
#include "render/coordinate_walk.h"
#include "render/screen.h"

namespace {

CoordinateCorner<6> walkCorner(const BumpTexturedCorner& c) {
  return CoordinateCorner<6>{c.point,
                             c.depth,
                             {packedU(c.bumpCoords), packedV(c.bumpCoords), packedU(c.envCoords),
                              packedV(c.envCoords), packedU(c.texCoords), packedV(c.texCoords)}};
}

}  // namespace

void drawBumpTexturedSpan(int32_t y, const int32_t* leftCoords, const int32_t* rightCoords, int32_t leftX,
                          int32_t rightX, int32_t leftDepth, int32_t rightDepth, const uint32_t* environment,
                          const uint32_t* slopes, const uint32_t* image, int32_t yStart, int32_t yEnd) {
  const int32_t w = screen.viewWidth;
  OrderedSpan span;
  if (!orderSpan(y, yStart, yEnd, leftX, rightX, leftDepth, rightDepth, leftCoords, rightCoords, w, &span)) return;
  int32_t xa = span.xa, xb = span.xb;
  const int32_t za = span.za, zb = span.zb;
  const int32_t* a = span.a;
  const int32_t* b = span.b;
  const int32_t width = xb - xa;
  int32_t coord[6], step[8];
  for (int i = 0; i < 6; ++i) coord[i] = a[i];
  roundedSpanSteps4(a, b, width, step);
  const __m128i rest = roundedSpanSteps4(_mm_set_epi32(0, za, a[5], a[4]), _mm_set_epi32(0, zb, b[5], b[4]), width);
  step[4] = _mm_cvtsi128_si32(rest);
  step[5] = _mm_cvtsi128_si32(_mm_shuffle_epi32(rest, _MM_SHUFFLE(1, 1, 1, 1)));
  const int32_t dz = _mm_cvtsi128_si32(_mm_shuffle_epi32(rest, _MM_SHUFFLE(2, 2, 2, 2)));
  int32_t z = za;
  if (xa < 0) {
    const int32_t k = -xa;
    z = wrapStep(z, k, dz);
    for (int i = 0; i < 6; ++i) coord[i] = wrapStep(coord[i], k, step[i]);
    xa = 0;
  }
  if (xb >= w) xb = w;

  const size_t row = (size_t)y * (size_t)w;
  uint32_t* frame = screen.frameBuffer + row + xa;
  uint32_t* depth = screen.depthBuffer + row + xa;
  int32_t n = xb - xa;
  if (n >= 4) {
    __m128i zv = laneSequence(z, dz), lanes[6], laneStep[6];
    for (int i = 0; i < 6; ++i) {
      lanes[i] = laneSequence(coord[i], step[i]);
      laneStep[i] = _mm_set1_epi32(wrapMul(step[i], 4));
    }
    const __m128i zStep = _mm_set1_epi32(wrapMul(dz, 4));
    for (; n >= 4; n -= 4, frame += 4, depth += 4) {
      const __m128i stored = _mm_loadu_si128((const __m128i*)depth);
      const __m128i nearer = _mm_cmpgt_epi32(stored, zv);
      if (_mm_movemask_ps(_mm_castsi128_ps(nearer)) != 0) {
        __m128i inside;
        const __m128i e = bumpedEnvironmentIndices(slopes, lanes[0], lanes[1], lanes[2], lanes[3], &inside);
        // Lanes outside the map read texel 0 and are cleared.
        const __m128i t = _mm_and_si128(inside, texelIndices(lanes[4], lanes[5]));
        const __m128i pixels = multiplyPixelBytes4(gatherTexels(environment, e), gatherTexels(image, t));
        storeNearer(frame, depth, nearer, _mm_and_si128(inside, pixels), zv, stored);
      }
      zv = _mm_add_epi32(zv, zStep);
      for (int i = 0; i < 6; ++i) lanes[i] = _mm_add_epi32(lanes[i], laneStep[i]);
    }
    z = _mm_cvtsi128_si32(zv);
    for (int i = 0; i < 6; ++i) coord[i] = _mm_cvtsi128_si32(lanes[i]);
  }
  for (; n > 0; --n, ++frame, ++depth) {
    if (z < (int32_t)*depth) {
      const int32_t e = bumpedEnvironmentIndex(slopes, coord[0], coord[1], coord[2], coord[3]);
      if (e >= 0) {
        const uint32_t t = (((uint32_t)(coord[5] >> 8) << 9) + (uint32_t)(coord[4] >> 8)) & 0x3FFFFu;
        *frame = multiplyPixelBytes(environment[e], image[t]);
      } else {
        *frame = 0u;
      }
      *depth = (uint32_t)z;
    }
    z = wrapAdd(z, dz);
    for (int i = 0; i < 6; ++i) coord[i] = wrapAdd(coord[i], step[i]);
  }
}

void drawBumpTexturedTriangle(const BumpTexturedCorner& a, const BumpTexturedCorner& b,
                              const BumpTexturedCorner& c, const uint32_t* environment, const uint32_t* slopes,
                              const uint32_t* image, int32_t yStart, int32_t yEnd) {
  auto span = [&](int32_t y, int32_t leftX, int32_t rightX, int32_t leftDepth, int32_t rightDepth,
                  const int32_t* leftCoords, const int32_t* rightCoords) {
    drawBumpTexturedSpan(y, leftCoords, rightCoords, leftX, rightX, leftDepth, rightDepth, environment, slopes,
                         image, yStart, yEnd);
  };
  walkCoordinateTriangle<6, 8>(walkCorner(a), walkCorner(b), walkCorner(c), yStart, yEnd, stepsByDivision255<6>,
                               span);
}
