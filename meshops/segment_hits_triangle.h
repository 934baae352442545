// The segment-triangle test (Moller-Trumbore in single precision) used by the
// collided-edge search and the ray-casted shadows.
//
//   E1 = V1 - V0, E2 = V2 - V0, P = D x E2, det = E1 . P, r = approximate
//   reciprocal of det; T = O - V0, u = (T . P) r, needs -0.0001 < u <= 1.0001;
//   Q = T x E1, v = (D . Q) r, needs v > -0.0001 and u + v <= 1.0001;
//   t = (E2 . Q) r, a hit when 0.000001 < t <= L;
//   and the near-parallel guard: |det| >= 1e-4 |E1| |E2|.
//
// det = D . (E2 x E1) is |E1| |E2| times the sine of the angle between the
// segment and the face's plane times the sine of the face's angle at V0. When
// the segment lies in the plane (or a corner angle is 0), det is only the
// rounding of its products, a few 1e-8 |E1| |E2|, and u, v and t are noise
// that can accept the face anywhere along the plane; an edge that merely
// touches a coplanar face would count as a crossing. The guard rejects every
// segment whose two sines multiply to less than 1e-4: that is more than a
// thousand times the rounding, and a crossing at 1 degree is still found on
// any face whose angle at V0 is above 0.33 degrees. The guard is relative, so
// it means the same for small and large faces. Above it the crossing point
// found lies within about 6e-8 / 1e-4 (t + |E1| + |E2|) of the true crossing
// of the segment with the face's plane, which is what the face trees' margins
// rely on (meshops/face_tree.cpp, render/advanced/ray_shadow_span.cpp).
//
// Dot products are four-lane sums (x + y) + (z + 0) of vectors whose fourth
// lane is 0. A zero determinant makes r infinite and u not a number or
// infinite, so a triangle parallel to the segment is never hit; triangles are
// hit from both sides. The guard is tested last, so it costs nothing on the
// segments that miss.
#pragma once

#include <immintrin.h>

#include "mesh/mesh_store.h"
#include "core/vecmath.h"

// The guard's bound on |det| / (|E1| |E2|).
constexpr double nearParallelGuard = 1e-4;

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
  // det^2 >= guard^2 |E1|^2 |E2|^2, in double so that tiny faces do not underflow.
  const double e1Squared = _mm_cvtss_f32(dot4(e1, e1)), e2Squared = _mm_cvtss_f32(dot4(e2, e2));
  const double guard = nearParallelGuard * nearParallelGuard * e1Squared * e2Squared;
  if (!((double)det * det >= guard)) return false;
  *t = distance;
  return true;
}

// Origin O, unit direction D, length L, triangle V0, V1, V2. True on a hit,
// with the distance along D of the crossing point in *t.
bool segmentHitsTriangle(const Vec3& origin, const Vec3& direction, float length, const Vec3& v0, const Vec3& v1,
                         const Vec3& v2, float* t);
