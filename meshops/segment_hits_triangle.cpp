// The segment-triangle test for callers holding plain x, y, z records; the
// arithmetic is segmentHitsTriangle4's.
#include "meshops/segment_hits_triangle.h"

bool segmentHitsTriangle(const Vec3& origin, const Vec3& direction, float length, const Vec3& v0, const Vec3& v1,
                         const Vec3& v2, float* t) {
  auto load = [](const Vec3& p) { return _mm_set_ps(0.0f, p.z, p.y, p.x); };
  return segmentHitsTriangle4(load(origin), load(direction), length, load(v0), load(v1), load(v2), t);
}
