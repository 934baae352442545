// View transform: rotation angles and zoom, the rotation and view matrices,
// the per-frame transform jobs and the small vector and matrix toolkit.
// Vectors are row vectors: out_c = v.x m[0][c] + v.y m[1][c] + v.z m[2][c].
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

constexpr float angleStep = 0.0245436914f;  // pi / 128

extern int32_t angleX, angleY, angleZ;  // 0..255 in units of angleStep
extern float zoom;                      // pixels per model unit
alignas(16) extern float rotationMatrix[9];
alignas(16) extern float viewMatrix[9];
alignas(16) extern float lightDirection[4];

// Rotation of angle indices (x first, then y, then z) into a 3 x 3 matrix.
void buildRotationMatrix(int32_t xIndex, int32_t yIndex, int32_t zIndex, float* matrix);
void scaleMatrix3(float* matrix, float s);
// n vectors transformed by a 3 x 3 matrix (source and destination may alias);
// one with a coordinate that is not finite becomes not-a-number throughout.
void transformPoints(const Vec3* source, Vec3* destination, int32_t n, const float* matrix);
// n points transformed by a 4 x 4 affine matrix (rows 0-2 linear, row 3 translation).
void transformPointsAffine(const Vec3* source, Vec3* destination, int32_t n, const float* matrix);
// The ground-shadow projection for direction d and lightDirection.
void buildShadowMatrix(const float* d, float* matrix);

Vec3 subtractVec3(const Vec3& a, const Vec3& b);
Vec3 crossVec3(const Vec3& a, const Vec3& b);
float dotVec3(const Vec3& a, const Vec3& b);
void normalizeVec3(Vec3& v);
// Normalises four floats in place (the fourth lane takes part in the sum).
void normalizeVec4(float* v);
// Inverse by cofactors over the determinant (extended precision); the
// identity for a singular matrix.
void invertMatrix3(const float* matrix, float* inverse);

// Per-frame jobs (worker index ignored): positions into viewVertexPositions
// (and the Bezier control points into bezierScreenPoints); normals into
// viewVertexNormals and viewFaceNormals.
void transformPositions(int workerIndex);
void transformNormals(int workerIndex);
