// View transform: rotation angles and zoom, the rotation and view matrices,
// the per-frame transform jobs and the small vector and matrix toolkit.
// Vectors are row vectors: out_c = v.x m[0][c] + v.y m[1][c] + v.z m[2][c].
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"
#include "render/frame_jobs.h"

constexpr float angleStep = 0.0245436914f;  // pi / 128

struct ViewTransform {
  int32_t angleX = 0, angleY = 0, angleZ = 0;  // 0..255 in units of angleStep
  float zoom = 1.0f;                           // pixels per model unit
  alignas(16) float rotationMatrix[9] = {};
  alignas(16) float viewMatrix[9] = {};
  alignas(16) float lightDirection[4] = {0.5f, 0.5f, 1.0f, 0.0f};
};

// The view of the current frame. The angles and zoom are set by the shell
// (rotation, zoom buttons and drags); the matrices are written by the frame.
extern ViewTransform viewTransform;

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

// Per-frame jobs of the pair (worker index ignored), over the input's mesh:
// positions into viewVertexPositions (and, for a Bezier object, the control
// points into bezierScreenPoints); normals into viewVertexNormals and
// viewFaceNormals.
void transformPositions(const FrameInput& input, int workerIndex);
void transformNormals(const FrameInput& input, int workerIndex);
