// Gouraud shading: blue, green and red interpolated linearly from the three
// corners, with a depth test, over the shared triangle walk.
//
// Fixed point: 8 fraction bits (value * 256) for edge x, depth, colours and
// all steps, 32-bit signed. Edge steps are (32768 / dy) * delta >> 7; span
// steps are (32768 / width) * delta >> 15 for the depth and >> 7 for the
// colours. A span starts from the integer end colours (the edges' fractions
// are dropped); each pixel takes its colour accumulators >> 8, limited to
// 0..255 by two saturating packs, and the top byte 0. Spans go through the
// shared span skeleton (render/span_walk.h): spans of four pixels or more are
// filled four pixels at a time (one lane per pixel, masked select), which
// gives the same pixels as one at a time.
#include <immintrin.h>

#include "render/rasterizers.h"
#include "render/screen.h"
#include "render/span_walk.h"
#include "render/triangle_walk.h"

namespace {

// x, depth, blue, green and red, in 8 fraction bits.
typedef FixedPointEdge<5> GouraudEdge;

inline int32_t edgeStep(int32_t r, int32_t from, int32_t to) { return wrapMul(r, difference16(from, to)) >> 7; }

GouraudEdge makeEdge(const GouraudCorner& from, const GouraudCorner& to) {
  GouraudEdge e{{screenX(from.point) * 256, from.depth * 256, from.blue * 256, from.green * 256, from.red * 256},
                {0, 0, 0, 0, 0}};
  int32_t dy = difference16(screenY(from.point), screenY(to.point));
  if (dy != 0) {
    int32_t r = 32768 / dy;
    e.step[0] = edgeStep(r, screenX(from.point), screenX(to.point));
    e.step[1] = edgeStep(r, from.depth, to.depth);
    e.step[2] = edgeStep(r, from.blue, to.blue);
    e.step[3] = edgeStep(r, from.green, to.green);
    e.step[4] = edgeStep(r, from.red, to.red);
  }
  return e;
}

// One span of interpolated colour: depth and the three channels stepped by
// per-pixel steps from the approximate reciprocal of the width.
struct GouraudSpanKernel {
  static constexpr bool alignedGroups = false;
  static constexpr bool enterAtZero = true;

  int32_t za, zb, dz, z;
  int32_t ca[3], cb[3], dc[3], c[3];
  uint32_t* frame;
  uint32_t* depth;
  __m128i zv, bv, gv, rv, zStep, bStep, gStep, rStep;
  __m128i colour, step;

  void setEnds(bool swapped, int32_t w) {
    if (swapped) {
      int32_t t = za;
      za = zb;
      zb = t;
      for (int i = 0; i < 3; ++i) {
        t = ca[i];
        ca[i] = cb[i];
        cb[i] = t;
      }
    }
    const int32_t r = 32768 / w;
    dz = wrapMul((int32_t)((uint32_t)zb - (uint32_t)za), r) >> 15;
    for (int i = 0; i < 3; ++i) dc[i] = wrapMul((int32_t)((uint32_t)cb[i] - (uint32_t)ca[i]), r) >> 7;
  }
  void enter(int32_t k) {
    za = wrapStep(za, k, dz);
    for (int i = 0; i < 3; ++i) ca[i] = (int16_t)(uint16_t)wrapAdd(ca[i], wrapMul(k, dc[i]) >> 8);
  }
  void start(size_t offset) {
    frame = screen.frameBuffer + offset;
    depth = screen.depthBuffer + offset;
    z = za;
    for (int i = 0; i < 3; ++i) c[i] = wrapMul(ca[i], 256);
  }
  bool aligned() const { return true; }
  // Four pixels at a time: one lane per pixel for the depth and for each
  // channel, the same sums as pixel-by-pixel stepping.
  void beginGroups() {
    zv = laneSequence(z, dz), bv = laneSequence(c[0], dc[0]);
    gv = laneSequence(c[1], dc[1]), rv = laneSequence(c[2], dc[2]);
    zStep = _mm_set1_epi32(wrapMul(dz, 4)), bStep = _mm_set1_epi32(wrapMul(dc[0], 4));
    gStep = _mm_set1_epi32(wrapMul(dc[1], 4)), rStep = _mm_set1_epi32(wrapMul(dc[2], 4));
  }
  void group(__m128i within) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i stored = _mm_loadu_si128((const __m128i*)depth);
    const __m128i nearer = _mm_and_si128(_mm_cmpgt_epi32(stored, zv), within);
    const __m128i blueGreen = _mm_packs_epi32(_mm_srai_epi32(bv, 8), _mm_srai_epi32(gv, 8));
    const __m128i red = _mm_packs_epi32(_mm_srai_epi32(rv, 8), zero);
    const __m128i bg = _mm_unpacklo_epi16(blueGreen, _mm_unpackhi_epi64(blueGreen, blueGreen));
    const __m128i r0 = _mm_unpacklo_epi16(red, zero);
    const __m128i pixels = _mm_packus_epi16(_mm_unpacklo_epi32(bg, r0), _mm_unpackhi_epi32(bg, r0));
    const __m128i old = _mm_loadu_si128((const __m128i*)frame);
    _mm_storeu_si128((__m128i*)depth, _mm_or_si128(_mm_and_si128(nearer, zv), _mm_andnot_si128(nearer, stored)));
    _mm_storeu_si128((__m128i*)frame, _mm_or_si128(_mm_and_si128(nearer, pixels), _mm_andnot_si128(nearer, old)));
    zv = _mm_add_epi32(zv, zStep);
    bv = _mm_add_epi32(bv, bStep);
    gv = _mm_add_epi32(gv, gStep);
    rv = _mm_add_epi32(rv, rStep);
    frame += 4, depth += 4;
  }
  void endGroups() {
    z = _mm_cvtsi128_si32(zv);
    c[0] = _mm_cvtsi128_si32(bv);
    c[1] = _mm_cvtsi128_si32(gv);
    c[2] = _mm_cvtsi128_si32(rv);
  }
  void beginTail() {
    colour = _mm_set_epi32(0, c[2], c[1], c[0]);
    step = _mm_set_epi32(0, dc[2], dc[1], dc[0]);
  }
  void pixel() {
    if (z < (int32_t)*depth) {
      *depth = (uint32_t)z;
      __m128i packed = _mm_packs_epi32(_mm_srai_epi32(colour, 8), _mm_setzero_si128());
      *frame = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed));
    }
    z = wrapAdd(z, dz);
    colour = _mm_add_epi32(colour, step);
    ++frame, ++depth;
  }
};

}  // namespace

void drawGouraudSpan(int32_t leftDepth, int32_t rightDepth, int32_t y, int32_t leftX, int32_t leftBlue,
                     int32_t leftGreen, int32_t leftRed, int32_t rightX, int32_t rightBlue, int32_t rightGreen,
                     int32_t rightRed, int32_t yStart, int32_t yEnd) {
  GouraudSpanKernel kernel;
  kernel.za = leftDepth, kernel.zb = rightDepth;
  kernel.ca[0] = leftBlue, kernel.ca[1] = leftGreen, kernel.ca[2] = leftRed;
  kernel.cb[0] = rightBlue, kernel.cb[1] = rightGreen, kernel.cb[2] = rightRed;
  walkSpan(leftX, rightX, y, yStart, yEnd, screen.viewWidth, kernel);
}

void drawGouraudTriangle(const GouraudCorner& a, const GouraudCorner& b, const GouraudCorner& c, int32_t yStart,
                         int32_t yEnd) {
  walkTriangle(a, b, c, yStart, yEnd, makeEdge, [=](int32_t y, const GouraudEdge& l, const GouraudEdge& s) {
    drawGouraudSpan(l.value[1], s.value[1], y, l.value[0] >> 8, l.value[2] >> 8, l.value[3] >> 8, l.value[4] >> 8,
                    s.value[0] >> 8, s.value[2] >> 8, s.value[3] >> 8, s.value[4] >> 8, yStart, yEnd);
  });
}
