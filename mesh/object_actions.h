// The object choices of the command panel: `cur object` and `bezier sr.`.
#pragma once

// The `cur object` choice after its first two steps (merged counts cleared,
// releaseAnalysisData, both the caller's): "hrt " the heart, "tetr" the
// tetrahedron, each in a re-created MeshStore, "file" the mesh rebuilt from
// meshFileData as at start-up; then prepareMesh with edges. When the new
// mesh cannot be had, the heart and tetrahedron keep the current mesh (the
// message has been shown); "file" follows buildMeshFromFileData, which leaves
// an empty mesh after a memory failure.
void buildCurrentObject();

// The `bezier sr.` choice after its first two steps (the same as above):
// "pot ", "cup " and "spoo" build that Bezier surface; "off " runs
// buildCurrentObject.
void buildBezierObject();
