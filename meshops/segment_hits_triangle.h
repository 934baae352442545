// The segment-triangle test (Moller-Trumbore in single precision) used by the
// collided-edge search and the ray-casted shadows.
//
//   E1 = V1 - V0, E2 = V2 - V0, P = D x E2, det = E1 . P, r = approximate
//   reciprocal of det; T = O - V0, u = (T . P) r, needs -0.0001 < u <= 1.0001;
//   Q = T x E1, v = (D . Q) r, needs v > -0.0001 and u + v <= 1.0001;
//   t = (E2 . Q) r, a hit when 0.000001 < t <= L.
//
// Dot products are four-lane sums (x + y) + (z + 0) of vectors whose fourth
// lane is 0. A zero determinant makes r infinite and u not a number or
// infinite, so a triangle parallel to the segment is never hit; triangles are
// hit from both sides.
#pragma once

#include <immintrin.h>

#include "mesh/mesh_store.h"
#include "core/vecmath.h"

// Vector form: every argument has 0 in its fourth lane. True on a hit, with
// the distance along D in *t.
static inline bool segmentHitsTriangle4(__m128 origin, __m128 direction, float length, __m128 v0, __m128 v1,
                                        __m128 v2, float* t) {
  const __m128 e1 = _mm_sub_ps(v1, v0);
  const __m128 e2 = _mm_sub_ps(v2, v0);
  const __m128 p = cross4(direction, e2);
  const float det = _mm_cvtss_f32(dot4(e1, p));
  const float invDet = approxReciprocal1(det);
  const __m128 toOrigin = _mm_sub_ps(origin, v0);
  const float u = _mm_cvtss_f32(dot4(toOrigin, p)) * invDet;
  if (!(u > -0.0001f && u <= 1.0001f)) return false;
  const __m128 q = cross4(toOrigin, e1);
  const float v = _mm_cvtss_f32(dot4(direction, q)) * invDet;
  if (!(v > -0.0001f && u + v <= 1.0001f)) return false;
  const float distance = _mm_cvtss_f32(dot4(e2, q)) * invDet;
  if (!(distance > 0.000001f && distance <= length)) return false;
  *t = distance;
  return true;
}

// Origin O, unit direction D, length L, triangle V0, V1, V2. True on a hit,
// with the distance along D of the crossing point in *t.
bool segmentHitsTriangle(const Vec3& origin, const Vec3& direction, float length, const Vec3& v0, const Vec3& v1,
                         const Vec3& v2, float* t);
