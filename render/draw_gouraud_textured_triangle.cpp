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
#include <immintrin.h>

#include "render/classic_texture_rasterizers.h"
#include "render/coordinate_walk.h"
#include "shell/screen.h"

namespace {

CoordinateCorner<5> walkCorner(const GouraudTexturedCorner& c) {
  return CoordinateCorner<5>{c.point, c.depth,
                             {packedU(c.texCoords), packedV(c.texCoords), c.blue, c.green, c.red}};
}

}  // namespace

void drawGouraudTexturedSpan(int32_t y, const int32_t* leftValues, const int32_t* rightValues, int32_t leftX,
                             int32_t rightX, int32_t leftDepth, int32_t rightDepth, const uint32_t* image,
                             int32_t yStart, int32_t yEnd) {
  if (y < yStart || y >= yEnd) return;
  if (leftX == rightX) return;
  int32_t xa = leftX, xb = rightX, za = leftDepth, zb = rightDepth;
  const int32_t* a = leftValues;
  const int32_t* b = rightValues;
  if (xa > xb) {
    xa = rightX, xb = leftX;
    za = rightDepth, zb = leftDepth;
    a = rightValues, b = leftValues;
  }
  const int32_t w = viewWidth;
  if (xa >= w || xb <= 0) return;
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
  for (int32_t n = xb - xa; n > 0; --n, ++frame, ++depth) {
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
