// Face normals: for each triangle (a, b, c) with positions A, B, C,
// u = B - A, w = C - B, c = u x w, and the normal is c scaled by the
// approximate reciprocal square root of c . c, in four-lane single precision
// (the fourth lane is 0 throughout). The normal points to the side from which
// a, b, c run counter-clockwise in a right-handed frame.
//
// A degenerate face (c . c == 0, among them the faces deleted in place as
// (0, 0, 0)) gets the zero vector instead of not-a-number values; so does a
// sliver whose c . c is below the smallest normal float.
//
// Job index 0..3 takes the quarter ranges (q = faceCount / 4, worker 3 also
// takes the remainder); wholeMesh takes every face. Each job writes only the
// records of its range.
#include "mesh/mesh_store.h"
#include "meshops/normals.h"
#include "meshops/normals_common.h"

void computeFaceNormals(MeshStore& mesh, int jobIndex) {
  int32_t first, end;
  normalJobRange(jobIndex, mesh.faceCount, &first, &end);
  const Face* faces = mesh.faceVertices;
  const float* positions = reinterpret_cast<const float*>(mesh.vertexPositions);
  float* normals = reinterpret_cast<float*>(mesh.faceNormals);
  for (int32_t f = first; f < end; ++f) {
    Face face = faces[f];
    __m128 a = loadVec3(positions + (size_t)face.a * 3);
    __m128 b = loadVec3(positions + (size_t)face.b * 3);
    __m128 c = loadVec3(positions + (size_t)face.c * 3);
    __m128 u = _mm_sub_ps(b, a);
    __m128 w = _mm_sub_ps(c, b);
    storeVec3(normals + (size_t)f * 3, unitOrZero(cross4(u, w)));
  }
}
