// Bezier surfaces. A patch point is sum_i B_i(u) sum_j B_j(v) P[4i + j] with
// the cubic Bernstein weights B0 = (1-t)^3, B1 = 3(1-t)^2 t, B2 = 3(1-t)t^2,
// B3 = t^3. The four inner sums depend on v alone and are formed once per row
// (x, y, z in one 4-lane vector each), the outer sum once per vertex. The
// steps du and dv are the fast reciprocals of nU and nV, accumulated by
// addition, so the last row and column may fall a few ten-thousandths short
// of 1; the weld's tolerance of 0.0009 closes those gaps between patches.
#include "meshops/bezier_surface.h"

#include "core/progress.h"

#include <immintrin.h>

#include "mesh/bezier_data.h"
#include "mesh/bezier_state.h"
#include "mesh/recreate_mesh_store.h"
#include "meshops/edge_list.h"
#include "meshops/normals.h"
#include "meshops/remove_redundant_vertices.h"
#include "meshops/texcoords.h"
#include "core/vecmath.h"

namespace {

// The control points of every patch in patch order, with spare records for
// the 16-byte loads of the last one.
Vec3 patchBuffer[16 * maxBezierPatches + 2];

struct BernsteinWeights {
  __m128 w0, w1, w2, w3;
};

BernsteinWeights bernstein(float t) {
  const float s = 1.0f - t;
  return {_mm_set1_ps(s * s * s), _mm_set1_ps(3.0f * s * s * t), _mm_set1_ps(3.0f * s * t * t),
          _mm_set1_ps(t * t * t)};
}

__m128 weightedSum(const BernsteinWeights& w, __m128 a, __m128 b, __m128 c, __m128 d) {
  __m128 sum = _mm_add_ps(_mm_mul_ps(w.w0, a), _mm_mul_ps(w.w1, b));
  sum = _mm_add_ps(sum, _mm_mul_ps(w.w2, c));
  return _mm_add_ps(sum, _mm_mul_ps(w.w3, d));
}

bool storeIsBezierSized(const MeshStore& mesh) {
  return mesh.vertexPositionsCapacity == vertexPositionsBytes(bezierVertexCapacity) &&
         mesh.faceVerticesCapacity == faceVerticesBytes(bezierFaceCapacity) &&
         mesh.edgeListCapacity == edgeListBytes(bezierFaceCapacity);
}

}  // namespace

PatchCounts tessellatePatch(const Vec3* controlPoints, int32_t nU, int32_t nV, Vec3* vertices, Face* faces) {
  __m128 p[16];
  for (int k = 0; k < 16; ++k) p[k] = loadVec3(&controlPoints[k].x);
  const float du = approxReciprocal1((float)nU);
  const float dv = approxReciprocal1((float)nV);
  int32_t written = 0;
  float v = 0.0f;
  for (int32_t r = 0; r <= nV; ++r) {
    const BernsteinWeights wv = bernstein(v);
    __m128 inner[4];
    for (int i = 0; i < 4; ++i) inner[i] = weightedSum(wv, p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]);
    float u = 0.0f;
    for (int32_t c = 0; c <= nU; ++c) {
      const BernsteinWeights wu = bernstein(u);
      storeVec3(&vertices[written++].x, weightedSum(wu, inner[0], inner[1], inner[2], inner[3]));
      u += du;
    }
    v += dv;
  }
  int32_t faceTotal = 0;
  const int32_t rowLength = nU + 1;
  for (int32_t r = 0; r < nV; ++r) {
    for (int32_t c = 0; c < nU; ++c) {
      const int32_t k = r * rowLength + c;
      faces[faceTotal++] = {k, k + rowLength, k + 1};
      faces[faceTotal++] = {k + rowLength, k + rowLength + 1, k + 1};
    }
  }
  return {written, faceTotal};
}

void tessellateBezierObject(MeshStore& mesh, const BezierState& state, int32_t draggedPoint, Vec3 draggedPosition,
                            int texProjection) {
  for (int32_t k = 0; k < 16 * state.bezierPatchCount; ++k) {
    const int32_t index = state.bezierPatchIndices[k];
    patchBuffer[k] = index == draggedPoint ? draggedPosition : state.bezierControlPoints[index];
  }
  mesh.vertexCount = 0;
  mesh.faceCount = 0;
  progressTotal((uint64_t)state.bezierPatchCount);
  for (int32_t patch = 0; patch < state.bezierPatchCount; ++patch) {
    if (progressAdvance(1)) return;  // part of a surface: the caller puts the mesh back
    Face* faces = mesh.faceVertices + mesh.faceCount;
    const PatchCounts counts =
        tessellatePatch(&patchBuffer[16 * patch], bezierSteps, bezierSteps, mesh.vertexPositions + mesh.vertexCount, faces);
    for (int32_t f = 0; f < counts.faces; ++f) {
      faces[f].a += mesh.vertexCount;
      faces[f].b += mesh.vertexCount;
      faces[f].c += mesh.vertexCount;
    }
    mesh.vertexCount += counts.vertices;
    mesh.faceCount += counts.faces;
  }
  // The normal condition of the weld would compare normals and edges that
  // describe nothing yet (the store has just been refilled), so no patch
  // would be joined: weld by position alone here.
  removeRedundantVertices(mesh, bezierWeldTolerance, false);
  computeMeshNormals(mesh, 100);
  generateTexCoords(mesh, texProjection);
  mesh.edgeCount = buildEdgeList(mesh);
}

bool buildBezierSurface(MeshStore& mesh, BezierState& state, BezierSurface surface, int texProjection) {
  if (!recreateMeshStore(mesh, bezierVertexCapacity, bezierFaceCapacity)) return false;
  selectBezierSurface(state, surface);
  fitMeshToUnitCube(state.bezierControlPoints, state.bezierControlPointCount);
  tessellateBezierObject(mesh, state, -1, Vec3{0.0f, 0.0f, 0.0f}, texProjection);
  return true;
}

void retessellateBezierObject(MeshStore& mesh, const BezierState& state, int32_t draggedPoint, Vec3 draggedPosition,
                              int texProjection) {
  if (!state.bezierControlPoints) return;
  if (!storeIsBezierSized(mesh) && !recreateMeshStore(mesh, bezierVertexCapacity, bezierFaceCapacity)) return;
  tessellateBezierObject(mesh, state, draggedPoint, draggedPosition, texProjection);
}
