// Displacement: p = p + n * s per vertex, s = (blue + green + red of its
// texel, 0 .. 765) * k with k the approximate reciprocal of
// the displacement factor, each product and sum in single precision. Normals are
// used as they are (not renormalised) and the mesh is not refitted here; the
// caller's prepareMesh does both. The texture coordinates are taken modulo
// 512 so that a stray coordinate cannot read outside the texture.
#include "meshops/make_displacement.h"

#include <cstdint>
#include <cstring>

#include "mesh/mesh_store.h"
#include "core/vecmath.h"
#include "core/progress.h"

namespace {

inline bool signBitSet(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits >> 31) != 0;
}

}  // namespace

void makeDisplacement(MeshStore& mesh, const DisplacementOptions& options) {
  announceProgress("Making displacement ..");
  const float k = approxReciprocal1((float)options.factor);
  const bool facingOnly = options.facingOnly;
  const uint32_t skipped = options.skippedColour & 0xFFFFFF;
  Vec3* positions = mesh.vertexPositions;
  const Vec3* normals = mesh.vertexNormals;
  const Vec3* viewNormals = mesh.viewVertexNormals;
  const uint32_t* texCoords = mesh.vertexTexCoords;
  const int32_t n = mesh.vertexCount;
  progressTotal((uint64_t)(n > 0 ? n : 0));
  ProgressCounter counter(65536);
  for (int32_t v = 0; v < n; ++v) {
    if (counter.tick()) break;  // the caller puts the positions back
    const uint32_t uv = texCoords[v];
    const uint32_t texel = options.texture[((uv >> 16) & 511) * 512 + (uv & 511)];
    if ((texel & 0xFFFFFF) == skipped) continue;
    if (facingOnly && !signBitSet(viewNormals[v].z)) continue;
    const float s = (float)((texel & 0xFF) + ((texel >> 8) & 0xFF) + ((texel >> 16) & 0xFF)) * k;
    const Vec3 normal = normals[v];
    Vec3& p = positions[v];
    p.x = p.x + normal.x * s;
    p.y = p.y + normal.y * s;
    p.z = p.z + normal.z * s;
  }
  counter.flush();
  clearProgress();
}
