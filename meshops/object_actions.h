// The object choices of the command panel: `cur object` and `bezier sr.`.
#pragma once

#include "mesh/bezier_state.h"
#include "mesh/mesh_store.h"

// The objects of `cur object`, in the order of its options.
enum CurrentObject { objectFile = 0, objectHeart = 1, objectTetrahedron = 2 };

// The `cur object` choice `object` after its first two steps (merged counts cleared,
// releaseAnalysisData, both the caller's): "hrt " the heart, "tetr" the
// tetrahedron, each in MESH re-created, "file" the mesh rebuilt from
// meshFiles.loaded.data as at start-up; then prepareMesh with edges
// (texture coordinates by `texProjection`). When the new
// mesh cannot be had, the heart and tetrahedron keep the current mesh (the
// message has been shown); "file" follows buildMeshFromFileData, which leaves
// an empty mesh after a memory failure.
void buildCurrentObject(MeshStore& mesh, int object, int texProjection);

// The `bezier sr.` choice `surface` (its option number) after its first two steps (the same as above):
// "pot ", "cup " and "spoo" build that Bezier surface in MESH from STATE; "off " runs
// buildCurrentObject for `object`.
void buildBezierObject(MeshStore& mesh, BezierState& state, int surface, int object, int texProjection);
