// Per-vertex texel coordinates into the 512 x 512 texture, by one of four
// projections: three planar ones (256 v + 256) and a spherical one.
// Values are rounded to nearest, ties to even, and kept as 16-bit words,
// u in the low half and v in the high half.
#include "meshops/texcoords.h"

#include <cmath>

#include "mesh/mesh_store.h"

namespace {

inline uint32_t roundToWord(float value) { return (uint32_t)(uint16_t)(int32_t)lrintf(value); }
inline uint32_t packTexel(float u, float v) { return roundToWord(u) | (roundToWord(v) << 16); }

}  // namespace

void generateTexCoords(MeshStore& mesh, int projection) {
  const float twoPi = 6.28318530717958647692f;
  const float pi = 3.14159265358979323846f;
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vec3 p = mesh.vertexPositions[i];
    float u, v;
    switch (projection) {
      case texProjectionXY:
        u = 256.0f * p.x + 256.0f;
        v = 256.0f * p.y + 256.0f;
        break;
      case texProjectionXZ:  // u from y, v from z
        u = 256.0f * p.y + 256.0f;
        v = 256.0f * p.z + 256.0f;
        break;
      case texProjectionYZ:
        u = 256.0f * p.z + 256.0f;
        v = 256.0f * p.y + 256.0f;
        break;
      default: {  // texProjectionSphere
        float length = sqrtf(p.x * p.x + p.y * p.y + p.z * p.z);
        u = 256.0f * atan2f(p.x, p.z) / twoPi + 256.0f;
        v = 256.0f * atan2f(p.y, length) / pi + 256.0f;
        break;
      }
    }
    mesh.vertexTexCoords[i] = packTexel(u, v);
  }
}
