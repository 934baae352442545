// The point of a triangle nearest to a given point.
//
// p is first moved along the triangle's normal n = (b - a) x (c - a) onto its
// plane. When that point lies on the inner side of all three edges (the edge
// cross products point along n, or it lies on an edge) it is the answer;
// otherwise the nearest point is on the boundary, and of the three edges'
// nearest points (the projection onto each edge clamped to its ends) the one
// closest to p is taken, the first of a, b, c order on a tie. A triangle
// whose normal vanishes (a zero-area face, or one too small for n . n in
// float) has only its edges. All vectors have 0 in their fourth lane; the
// dot products are vecmath's four-lane sums, so the baseline, SSE3 and AVX2
// builds give the same bits. A result that is not finite (corners beyond
// about 1e9, whose n . n overflows) gives p back.
#pragma once

#include <immintrin.h>

#include "core/vecmath.h"

static inline float dot1(__m128 a, __m128 b) { return _mm_cvtss_f32(dot4(a, b)); }

// The point of segment s .. s + e nearest to p; s itself when e is zero.
static inline __m128 nearestPointOnSegment(__m128 p, __m128 s, __m128 e) {
  const float ee = dot1(e, e);
  float t = ee > 0.0f ? dot1(_mm_sub_ps(p, s), e) / ee : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return _mm_add_ps(s, _mm_mul_ps(e, _mm_set1_ps(t)));
}

// True when every lane is finite (x - x is 0 only for finite x).
static inline bool finiteLanes(__m128 v) {
  const __m128 z = _mm_sub_ps(v, v);
  return _mm_movemask_ps(_mm_cmpeq_ps(z, z)) == 0xF;
}

static inline float squaredDistance(__m128 p, __m128 q) {
  const __m128 d = _mm_sub_ps(p, q);
  return dot1(d, d);
}

static inline __m128 nearestPointOnTriangle(__m128 p, __m128 a, __m128 b, __m128 c) {
  const __m128 ab = _mm_sub_ps(b, a), bc = _mm_sub_ps(c, b), ca = _mm_sub_ps(a, c);
  const __m128 n = cross4(ab, _mm_sub_ps(c, a));
  const float nn = dot1(n, n);
  if (nn > 0.0f) {
    const __m128 onPlane = _mm_sub_ps(p, _mm_mul_ps(n, _mm_set1_ps(dot1(_mm_sub_ps(p, a), n) / nn)));
    if (dot1(cross4(ab, _mm_sub_ps(onPlane, a)), n) >= 0.0f && dot1(cross4(bc, _mm_sub_ps(onPlane, b)), n) >= 0.0f &&
        dot1(cross4(ca, _mm_sub_ps(onPlane, c)), n) >= 0.0f)
      return finiteLanes(onPlane) ? onPlane : p;
  }
  __m128 best = nearestPointOnSegment(p, a, ab);
  float bestSquared = squaredDistance(best, p);
  const __m128 onBc = nearestPointOnSegment(p, b, bc), onCa = nearestPointOnSegment(p, c, ca);
  const float bcSquared = squaredDistance(onBc, p);
  if (bcSquared < bestSquared) best = onBc, bestSquared = bcSquared;
  if (squaredDistance(onCa, p) < bestSquared) best = onCa;
  return finiteLanes(best) ? best : p;
}
