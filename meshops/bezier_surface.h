// Meshes from the bicubic Bezier patches of the current Bezier object: every
// patch tessellated into an 8 x 8 grid of quads (two triangles each), the
// patches welded along their common borders.
#pragma once

#include <cstdint>

#include "mesh/bezier_state.h"
#include "mesh/mesh_store.h"

constexpr int32_t bezierSteps = 8;  // nU = nV
constexpr int32_t bezierVertexCapacity = 32768;
constexpr int32_t bezierFaceCapacity = 1048576;
constexpr float bezierWeldTolerance = 0.0009f;

struct PatchCounts {
  int32_t vertices;
  int32_t faces;
};

// Writes the (nU + 1)(nV + 1) surface points of one patch (16 control points,
// P[4i + j], i with u and j with v; three spare floats readable after the
// last) to `vertices`, row by row in v, and its 2 nU nV triangles to `faces`
// with indices counted from 0 within the patch.
PatchCounts tessellatePatch(const Vec3* controlPoints, int32_t nU, int32_t nV, Vec3* vertices, Face* faces);

// The `bezier sr.` build of `surface`: MESH re-created for 32768
// vertices and 1048576 faces, the published control points made STATE's and
// fitted to the unit cube, then tessellateBezierObject. The caller has run
// releaseAnalysisData and cleared the merged counts. False after "Memory
// fail.": the current mesh and Bezier data are then kept as they were.
bool buildBezierSurface(MeshStore& mesh, BezierState& state, BezierSurface surface, int texProjection);

// Rebuilds MESH from the Bezier data STATE into the existing store
// (which must hold 32768 vertices and 1048576 faces): the patch control
// points gathered, control point `draggedPoint` (-1: none) taken at
// `draggedPosition`, every patch tessellated, the weld with tolerance 0.0009
// by position alone, face and vertex normals (four workers from 100
// records), texture coordinates by `texProjection` and the edge table. No refit.
void tessellateBezierObject(MeshStore& mesh, const BezierState& state, int32_t draggedPoint, Vec3 draggedPosition,
                            int texProjection);

// For the control-point drag: tessellateBezierObject in MESH
// when it is still the one buildBezierSurface made, otherwise (another
// operation has replaced the arrays since) in a store re-created first; does
// nothing when that fails.
void retessellateBezierObject(MeshStore& mesh, const BezierState& state, int32_t draggedPoint, Vec3 draggedPosition,
                              int texProjection);
