// Gouraud shading with texture: the texture texel at the interpolated texture
// coordinates multiplied, channel by channel, by the interpolated Gouraud
// colour, so the texture is lit by the shade colours of the vertex normals.
//
// Fixed point: 8 fraction bits for x, u, v, blue, green and red, 7 for the
// depth (value * 128, also the stored format). Edge steps are exact
// truncating quotients (delta * 256) / dy, the depth's (delta * 128) / dy;
// the colours and coordinates keep their fractions from the edges into the
// spans. Span steps are (right - left) / width, exact and truncating. At a
// pixel nearer than the stored depth the texel ((v >> 8) * 512 + (u >> 8))
// AND 0x3FFFF (coordinates wrap, no triangle is rejected for them) is
// multiplied per channel by the colour accumulator >> 8 limited to 0..255,
// and shifted right by 8; the top byte is 0.
// Spans of four pixels or more go four pixels at a time (one lane per pixel,
// masked select of the pixels that pass), with the same result as one pixel
// at a time.
#include <immintrin.h>

#include "render/classic_texture_rasterizers.h"
#include "render/coordinate_walk.h"
#include "render/screen.h"

namespace {

CoordinateCorner<5> walkCorner(const GouraudTexturedCorner& c) {
  return CoordinateCorner<5>{c.point, c.depth,
                             {packedU(c.texCoords), packedV(c.texCoords), c.blue, c.green, c.red}};
}

}  // namespace

void drawGouraudTexturedSpan(int32_t y, const int32_t* leftValues, const int32_t* rightValues, int32_t leftX,
                             int32_t rightX, int32_t leftDepth, int32_t rightDepth, const uint32_t* image,
                             int32_t yStart, int32_t yEnd) {
  const int32_t w = viewWidth;
  OrderedSpan span;
  if (!orderSpan(y, yStart, yEnd, leftX, rightX, leftDepth, rightDepth, leftValues, rightValues, w, &span)) return;
  int32_t xa = span.xa, xb = span.xb;
  const int32_t za = span.za, zb = span.zb;
  const int32_t* a = span.a;
  const int32_t* b = span.b;
  const int32_t width = xb - xa;
  int32_t value[5], step[5];
  for (int i = 0; i < 5; ++i) {
    value[i] = a[i];
    step[i] = truncatedSpanStep(a[i], b[i], width);
  }
  const int32_t dz = truncatedSpanStep(za, zb, width);
  int32_t z = za;
  if (xa <= 0) {
    const int32_t k = -xa;
    z = wrapStep(z, k, dz);
    for (int i = 0; i < 5; ++i) value[i] = wrapStep(value[i], k, step[i]);
    xa = 0;
  }
  if (xb >= w) xb = w;

  const size_t row = (size_t)y * (size_t)w;
  uint32_t* frame = frameBuffer + row + xa;
  uint32_t* depth = depthBuffer + row + xa;
  int32_t u = value[0], v = value[1], du = step[0], dv = step[1];
  // Blue, green, red and a zero fourth lane advance together.
  __m128i colour = _mm_set_epi32(0, value[4], value[3], value[2]);
  const __m128i colourStep = _mm_set_epi32(0, step[4], step[3], step[2]);
  const __m128i zero = _mm_setzero_si128(), channelMax = _mm_set1_epi16(255);
  int32_t n = xb - xa;
  if (n >= 4) {
    // Four pixels at a time: one lane per pixel for depth, u, v and each
    // channel; the channels are limited to 0..255 by a signed and an unsigned
    // saturating pack and placed as the bytes of a colour word.
    __m128i zv = laneSequence(z, dz), uv = laneSequence(u, du), vv = laneSequence(v, dv);
    __m128i bv = laneSequence(value[2], step[2]), gv = laneSequence(value[3], step[3]);
    __m128i rv = laneSequence(value[4], step[4]);
    const __m128i zStep = _mm_set1_epi32(wrapMul(dz, 4)), uStep = _mm_set1_epi32(wrapMul(du, 4));
    const __m128i vStep = _mm_set1_epi32(wrapMul(dv, 4)), bStep = _mm_set1_epi32(wrapMul(step[2], 4));
    const __m128i gStep = _mm_set1_epi32(wrapMul(step[3], 4)), rStep = _mm_set1_epi32(wrapMul(step[4], 4));
    for (; n >= 4; n -= 4, frame += 4, depth += 4) {
      const __m128i stored = _mm_loadu_si128((const __m128i*)depth);
      const __m128i nearer = _mm_cmpgt_epi32(stored, zv);
      if (_mm_movemask_ps(_mm_castsi128_ps(nearer)) != 0) {
        const __m128i blueGreen = _mm_packs_epi32(_mm_srai_epi32(bv, 8), _mm_srai_epi32(gv, 8));
        const __m128i red = _mm_packs_epi32(_mm_srai_epi32(rv, 8), zero);
        const __m128i bg = _mm_unpacklo_epi16(blueGreen, _mm_unpackhi_epi64(blueGreen, blueGreen));
        const __m128i r0 = _mm_unpacklo_epi16(red, zero);
        const __m128i colours = _mm_packus_epi16(_mm_unpacklo_epi32(bg, r0), _mm_unpackhi_epi32(bg, r0));
        const __m128i pixels = multiplyPixelBytes4(gatherTexels(image, texelIndices(uv, vv)), colours);
        storeNearer(frame, depth, nearer, pixels, zv, stored);
      }
      zv = _mm_add_epi32(zv, zStep);
      uv = _mm_add_epi32(uv, uStep);
      vv = _mm_add_epi32(vv, vStep);
      bv = _mm_add_epi32(bv, bStep);
      gv = _mm_add_epi32(gv, gStep);
      rv = _mm_add_epi32(rv, rStep);
    }
    z = _mm_cvtsi128_si32(zv);
    u = _mm_cvtsi128_si32(uv);
    v = _mm_cvtsi128_si32(vv);
    colour = _mm_set_epi32(0, _mm_cvtsi128_si32(rv), _mm_cvtsi128_si32(gv), _mm_cvtsi128_si32(bv));
  }
  for (; n > 0; --n, ++frame, ++depth) {
    if (z < (int32_t)*depth) {
      const uint32_t texel = image[(((uint32_t)(v >> 8) << 9) + (uint32_t)(u >> 8)) & 0x3FFFFu];
      __m128i c16 = _mm_packs_epi32(_mm_srai_epi32(colour, 8), zero);
      c16 = _mm_min_epi16(_mm_max_epi16(c16, zero), channelMax);
      const __m128i t16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int32_t)texel), zero);
      const __m128i product = _mm_srli_epi16(_mm_mullo_epi16(t16, c16), 8);
      *frame = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(product, product));
      *depth = (uint32_t)z;
    }
    z = wrapAdd(z, dz);
    u = wrapAdd(u, du);
    v = wrapAdd(v, dv);
    colour = _mm_add_epi32(colour, colourStep);
  }
}

void drawGouraudTexturedTriangle(const GouraudTexturedCorner& a, const GouraudTexturedCorner& b,
                                 const GouraudTexturedCorner& c, const uint32_t* image, int32_t yStart,
                                 int32_t yEnd) {
  auto span = [&](int32_t y, int32_t leftX, int32_t rightX, int32_t leftDepth, int32_t rightDepth,
                  const int32_t* leftValues, const int32_t* rightValues) {
    drawGouraudTexturedSpan(y, leftValues, rightValues, leftX, rightX, leftDepth, rightDepth, image, yStart, yEnd);
  };
  walkCoordinateTriangle<5, 7>(walkCorner(a), walkCorner(b), walkCorner(c), yStart, yEnd, stepsByExactQuotient<5>,
                               span);
}
