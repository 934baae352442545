// Rotation, zoom and view-space transform, four lanes at a time.
//
// The rotation takes sine and cosine of each angle at extended precision and
// stores them as floats; the matrix entries are then single-precision
// products. Positions are transformed as row vectors by the zoomed
// rotation (`viewMatrix`); normals by the rotation alone.
#include "render/transform.h"

#include <immintrin.h>

#include <cmath>
#include <limits>

#include "mesh/bezier_state.h"
#include "core/vecmath.h"
#include "render/screen.h"

// Turns the view's angles and zoom into matrices and runs the mesh's positions and normals through
// them. Both frame jobs read `viewTransform.rotationMatrix`, so it must hold the frame's rotation
// before either runs; `transformPositions` derives `viewMatrix` from it. They split the mesh
// arrays alike: its own records first, merged ones at the tail, the tail turned by a separate
// rotation. The vector and matrix helpers work on their arguments, except `buildShadowMatrix`,
// which also reads the shared light direction.
ViewTransform viewTransform;

namespace {

// The index needs no wrapping, since sine and cosine are periodic: -64 and 192 give the same
// direction up to rounding. Index 64 is a quarter turn, about 1.5708 radians.
void sineCosine(int32_t index, float* s, float* c) {
  long double angle = (long double)index * (long double)angleStep;
  *s = (float)sinl(angle);
  *c = (float)cosl(angle);
}

// Built from three separate floats because a four-float load of row 2 would read past the ninth
// entry.
inline __m128 matrixRow(const float* m, int r) { return _mm_set_ps(0.0f, m[3 * r + 2], m[3 * r + 1], m[3 * r]); }

// Lane 3 of `v` is never used, so callers may load a point together with whatever follows it in
// memory.
inline __m128 transformOne(__m128 v, __m128 r0, __m128 r1, __m128 r2) {
  __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
  __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
  __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, r0), _mm_mul_ps(y, r1)), _mm_mul_ps(z, r2));
}

// The merged mesh's own rotation: one unit about x, (px - 190) units about
// y and py units about z, from the rotation-pad marker.
void buildMergedRotation(const MergedPlacement& placement, float* matrix) {
  // A first marker value of 190 means no turn about y; 254 gives 64 units, a quarter turn. The
  // view angles play no part here.
  buildRotationMatrix(1, (int16_t)(placement.rotation[0] - 190), placement.rotation[1], matrix);
}

}  // namespace

// Row i is where axis i ends up. With x and y at 0 and z at 64, row 0 is about (0, 1, 0), so the x
// axis turns onto y.
void buildRotationMatrix(int32_t xIndex, int32_t yIndex, int32_t zIndex, float* m) {
  float sx, cx, sy, cy, sz, cz;
  sineCosine(xIndex, &sx, &cx);
  sineCosine(yIndex, &sy, &cy);
  sineCosine(zIndex, &sz, &cz);
  m[0] = cy * cz;
  m[1] = cy * sz;
  m[2] = -sy;
  m[3] = sx * sy * cz - cx * sz;
  m[4] = sx * sy * sz + cx * cz;
  m[5] = cy * sx;
  m[6] = cx * sy * cz + sx * sz;
  m[7] = cx * sy * sz - sx * cz;
  m[8] = cx * cy;
}

void scaleMatrix3(float* matrix, float s) {
  for (int i = 0; i < 9; ++i) matrix[i] *= s;
}

// A point with a coordinate that is not finite becomes not-a-number in all
// three lanes, the mark of a vertex that is not drawn.
void transformPoints(const Vec3* source, Vec3* destination, int32_t n, const float* m) {
  __m128 r0 = matrixRow(m, 0), r1 = matrixRow(m, 1), r2 = matrixRow(m, 2);
  const __m128 notANumber = _mm_set1_ps(std::numeric_limits<float>::quiet_NaN());
  for (int32_t i = 0; i < n; ++i) {
    // Reads one float beyond z, so the memory after the last point must be readable.
    const __m128 v = _mm_loadu_ps(&source[i].x);
    // v - v is zero for a finite number and not-a-number for an infinity or a not-a-number, which
    // fails the comparison. The mask 7 leaves out lane 3, which isn't part of the point.
    const bool finite = (_mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(v, v), _mm_setzero_ps())) & 7) == 7;
    storeVec3(&destination[i].x, finite ? transformOne(v, r0, r1, r2) : notANumber);
  }
}

// Row 3 is added unscaled, as if each point had a fourth coordinate of 1. Unlike
// `transformPoints`, there is no finiteness test.
void transformPointsAffine(const Vec3* source, Vec3* destination, int32_t n, const float* m) {
  __m128 r0 = _mm_loadu_ps(m), r1 = _mm_loadu_ps(m + 4), r2 = _mm_loadu_ps(m + 8), r3 = _mm_loadu_ps(m + 12);
  for (int32_t i = 0; i < n; ++i)
    storeVec3(&destination[i].x, _mm_add_ps(transformOne(_mm_loadu_ps(&source[i].x), r0, r1, r2), r3));
}

// k = P.v over four lanes with v = (d, 1); row i = P_i v, k added on the
// diagonal. Applied to p this is (P.xyz p + P_w) d + k p.
void buildShadowMatrix(const float* d, float* matrix) {
  __m128 v = _mm_set_ps(1.0f, d[2], d[1], d[0]);
  __m128 p = _mm_loadu_ps(viewTransform.lightDirection);
  float k = _mm_cvtss_f32(dot4(p, v));
  for (int i = 0; i < 4; ++i) {
    _mm_storeu_ps(matrix + 4 * i, _mm_mul_ps(_mm_set1_ps(viewTransform.lightDirection[i]), v));
    // Added after the store, which overwrites the whole row. With light (0.5, 0.5, 1, 0) and d =
    // (0, 0, 2), k is 2 and row 2 becomes (0, 0, 4, 1).
    matrix[4 * i + i] += k;
  }
}

Vec3 subtractVec3(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vec3 crossVec3(const Vec3& a, const Vec3& b) {
  alignas(16) float r[4];
  _mm_store_ps(r, cross4(_mm_set_ps(0, a.z, a.y, a.x), _mm_set_ps(0, b.z, b.y, b.x)));
  return {r[0], r[1], r[2]};
}

float dotVec3(const Vec3& a, const Vec3& b) {
  return _mm_cvtss_f32(dot4(_mm_set_ps(0, a.z, a.y, a.x), _mm_set_ps(0, b.z, b.y, b.x)));
}

void normalizeVec3(Vec3& v) {
  alignas(16) float r[4];
  // The zero in the fourth lane keeps it out of the length.
  _mm_store_ps(r, normalize4(_mm_set_ps(0, v.z, v.y, v.x)));
  v = {r[0], r[1], r[2]};
}

void normalizeVec4(float* v) { _mm_storeu_ps(v, normalize4(_mm_loadu_ps(v))); }

void invertMatrix3(const float* m, float* inverse) {
  long double det = (long double)m[0] * m[4] * m[8] + (long double)m[1] * m[5] * m[6] +
                    (long double)m[2] * m[3] * m[7] - (long double)m[2] * m[4] * m[6] -
                    (long double)m[0] * m[5] * m[7] - (long double)m[1] * m[3] * m[8];
  // Tests for exact zero, so a nearly singular matrix still gets divided and may yield very large
  // entries.
  if (det == 0.0L) {
    for (int i = 0; i < 9; ++i) inverse[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return;
  }
  // Cofactors already transposed, in row order. They are complete before `inverse` is written, so
  // it may be the same array as `m`. For diagonal 2, 4, 5 the determinant is 40 and c[0] is 20,
  // giving 0.5.
  long double c[9] = {
      (long double)m[4] * m[8] - (long double)m[5] * m[7], (long double)m[2] * m[7] - (long double)m[1] * m[8],
      (long double)m[1] * m[5] - (long double)m[2] * m[4], (long double)m[5] * m[6] - (long double)m[3] * m[8],
      (long double)m[0] * m[8] - (long double)m[2] * m[6], (long double)m[2] * m[3] - (long double)m[0] * m[5],
      (long double)m[3] * m[7] - (long double)m[4] * m[6], (long double)m[1] * m[6] - (long double)m[0] * m[7],
      (long double)m[0] * m[4] - (long double)m[1] * m[3]};
  for (int i = 0; i < 9; ++i) inverse[i] = (float)(c[i] / det);
}

void transformPositions(const FrameInput& input, int) {
  const MeshStore& mesh = input.mesh;
  // Starts afresh from the rotation on every call; scaling the previous `viewMatrix` would
  // compound the zoom.
  for (int i = 0; i < 9; ++i) viewTransform.viewMatrix[i] = viewTransform.rotationMatrix[i];
  scaleMatrix3(viewTransform.viewMatrix, viewTransform.zoom);
  if (input.settings.bezierObject && bezier.bezierControlPoints && bezier.bezierScreenPoints) {
    transformPoints(bezier.bezierControlPoints, bezier.bezierScreenPoints, bezier.bezierControlPointCount, viewTransform.viewMatrix);
    float cx = (float)screen.viewCenter[0], cy = (float)screen.viewCenter[1];
    // Control points are moved to the screen centre in x and y here, while the mesh vertices below
    // stay relative to the origin.
    for (int32_t i = 0; i < bezier.bezierControlPointCount; ++i) {
      bezier.bezierScreenPoints[i].x += cx;
      bezier.bezierScreenPoints[i].y += cy;
    }
  }
  int32_t own = mesh.vertexCount - mesh.mergedVertexCount;
  transformPoints(mesh.vertexPositions, mesh.viewVertexPositions, own, viewTransform.viewMatrix);
  if (mesh.mergedVertexCount != 0) {
    // A placement scale of 200 matches the view's zoom; 100 at zoom 3 gives 1.5.
    float mergedScale = (float)input.settings.placement.scale / 200.0f * viewTransform.zoom;
    float merged[9];
    buildMergedRotation(input.settings.placement, merged);
    scaleMatrix3(merged, mergedScale);
    transformPoints(mesh.vertexPositions + own, mesh.viewVertexPositions + own, mesh.mergedVertexCount, merged);
  }
}

// Zoom is left out so that normals keep their length. The merged tail uses the same rotation as in
// `transformPositions`; if the two differed, its normals would no longer fit its surface.
void transformNormals(const FrameInput& input, int) {
  const MeshStore& mesh = input.mesh;
  int32_t ownVertices = mesh.vertexCount - mesh.mergedVertexCount;
  int32_t ownFaces = mesh.faceCount - mesh.mergedFaceCount;
  transformPoints(mesh.vertexNormals, mesh.viewVertexNormals, ownVertices, viewTransform.rotationMatrix);
  transformPoints(mesh.faceNormals, mesh.viewFaceNormals, ownFaces, viewTransform.rotationMatrix);
  if (mesh.mergedVertexCount != 0) {
    float merged[9];
    buildMergedRotation(input.settings.placement, merged);
    transformPoints(mesh.faceNormals + ownFaces, mesh.viewFaceNormals + ownFaces, mesh.mergedFaceCount, merged);
    transformPoints(mesh.vertexNormals + ownVertices, mesh.viewVertexNormals + ownVertices, mesh.mergedVertexCount, merged);
  }
}
