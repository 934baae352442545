// Vertex normals: each vertex gets the normalised sum of the normals of the
// faces that use it, a face counted once for every corner that names the
// vertex. The sum is taken in corner order (corner 3f + j of face f, f
// ascending, j = 0, 1, 2) starting from (0, 0, 0) in single precision, then
// multiplied by the approximate reciprocal of the corner count k and
// normalised like a face normal. This is the same sequence of additions as a
// scan of all 3 x faceCount corners per vertex, so the result is the same to
// the bit; it is formed in one pass over the faces instead.
//
// A job owns the vertex range [first, end) and keeps a 16-byte accumulator
// per vertex of that range (x, y, z sums and k); it reads every face, in
// order, and adds only into its own vertices, so the additions for a vertex
// happen in corner order whatever the number of jobs. Lane-wise single
// precision adds of x, y and z are the adds of the four-lane form with a zero
// fourth lane.
//
// A vertex that no face uses (k = 0), or whose scaled sum is too short to
// normalise (opposite normals cancelling), gets the zero vector.
//
// The accumulators come from page memory; if that cannot be had, the job
// works through its range in blocks held in a small static buffer, one pass
// over the faces per block (slower, same result).
#include <cstring>

#include "mesh/mesh_store.h"
#include "meshops/normals.h"
#include "meshops/normals_common.h"
#include "platform/platform.h"

namespace {

struct alignas(16) NormalSum {
  float x, y, z;
  int32_t count;
};

constexpr int32_t fallbackBlockVertices = 4096;
// One block per job slot: wholeMesh and workers 0..3.
NormalSum fallbackBlocks[5][fallbackBlockVertices];

inline void addNormal(NormalSum& sum, const Vec3& normal) {
  sum.x += normal.x;
  sum.y += normal.y;
  sum.z += normal.z;
  sum.count += 1;
}

// Adds every face normal into the accumulators of the vertices
// [first, first + span) it names, in corner order. sums must be zero.
void accumulateSums(const MeshStore& mesh, int32_t first, uint32_t span, NormalSum* sums) {
  const Face* faces = mesh.faceVertices;
  const Vec3* normals = mesh.faceNormals;
  int32_t count = mesh.faceCount;
  for (int32_t f = 0; f < count; ++f) {
    Face face = faces[f];
    uint32_t ra = (uint32_t)face.a - (uint32_t)first;
    uint32_t rb = (uint32_t)face.b - (uint32_t)first;
    uint32_t rc = (uint32_t)face.c - (uint32_t)first;
    if ((ra < span) | (rb < span) | (rc < span)) {
      const Vec3& normal = normals[f];
      if (ra < span) addNormal(sums[ra], normal);
      if (rb < span) addNormal(sums[rb], normal);
      if (rc < span) addNormal(sums[rc], normal);
    }
  }
}

// Writes the normals of vertices [first, first + span) from their sums.
void finishNormals(MeshStore& mesh, int32_t first, uint32_t span, const NormalSum* sums) {
  float* out = reinterpret_cast<float*>(mesh.vertexNormals) + (size_t)first * 3;
  for (uint32_t i = 0; i < span; ++i, out += 3) {
    const NormalSum& sum = sums[i];
    if (sum.count == 0) {
      storeVec3(out, _mm_setzero_ps());
      continue;
    }
    __m128 total = loadVec3(&sum.x);
    __m128 scaled = _mm_mul_ps(total, approxReciprocal(_mm_set1_ps((float)sum.count)));
    storeVec3(out, unitOrZero(scaled));
  }
}

}  // namespace

void computeVertexNormals(MeshStore& mesh, int jobIndex) {
  int32_t first, end;
  normalJobRange(jobIndex, mesh.vertexCount, &first, &end);
  if (end <= first) return;
  uint32_t span = (uint32_t)(end - first);
  size_t bytes = (size_t)span * sizeof(NormalSum);
  NormalSum* sums = static_cast<NormalSum*>(pageAlloc(bytes));
  if (sums) {
    // Fresh pages written before they are read: a read first would map the
    // shared zero page and make the first add a copy-on-write fault with a
    // TLB flush on every processor running a worker.
    memset(sums, 0, bytes);
    accumulateSums(mesh, first, span, sums);
    finishNormals(mesh, first, span, sums);
    pageFree(sums, bytes);
    return;
  }
  NormalSum* block = fallbackBlocks[jobIndex >= 0 && jobIndex <= 3 ? jobIndex + 1 : 0];
  for (int32_t blockFirst = first; blockFirst < end; blockFirst += fallbackBlockVertices) {
    uint32_t blockSpan = (uint32_t)(end - blockFirst);
    if (blockSpan > (uint32_t)fallbackBlockVertices) blockSpan = fallbackBlockVertices;
    for (uint32_t i = 0; i < blockSpan; ++i) block[i] = NormalSum{0.0f, 0.0f, 0.0f, 0};
    accumulateSums(mesh, blockFirst, blockSpan, block);
    finishNormals(mesh, blockFirst, blockSpan, block);
  }
}
