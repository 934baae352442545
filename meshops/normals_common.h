// Pieces shared by the face and vertex normal passes: the worker ranges and
// the normalisation with its zero result for vectors too short to normalise.
#pragma once

#include <cfloat>
#include <cstdint>

#include "core/vecmath.h"

// Records [first, end) of job jobIndex over count records: worker i of four
// takes i*q .. (i+1)*q - 1 with q = count / 4, worker 3 also the remainder;
// any other index (wholeMesh) takes all of them.
static inline void normalJobRange(int jobIndex, int32_t count, int32_t* first, int32_t* end) {
  if (jobIndex < 0 || jobIndex > 3) {
    *first = 0;
    *end = count;
    return;
  }
  int32_t quarter = count / 4;
  *first = jobIndex * quarter;
  *end = jobIndex == 3 ? count : (jobIndex + 1) * quarter;
}

// v scaled by the approximate reciprocal square root of v . v. When v . v is
// below the smallest normal float (0 for a zero vector, or so small that the
// estimate would be infinite), or not finite (a face with a corner that is
// not finite), the result is the zero vector rather than not-a-number
// values, so such a face adds nothing to its corners' vertex normals.
static inline __m128 unitOrZero(__m128 v) {
  __m128 lengthSquared = dot4(v, v);
  const float l2 = _mm_cvtss_f32(lengthSquared);
  if (!(l2 >= FLT_MIN && l2 <= FLT_MAX)) return _mm_setzero_ps();
  return _mm_mul_ps(v, approxReciprocalSqrt(lengthSquared));
}
