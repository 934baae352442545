// Face and vertex normals of a mesh store.
#pragma once

#include "mesh/mesh_store.h"

// Job index 0..3: worker i of four; wholeMesh: every record on the calling thread.
constexpr int wholeMesh = -1;

void computeFaceNormals(MeshStore& mesh, int jobIndex);
void computeVertexNormals(MeshStore& mesh, int jobIndex);

// Both passes for MESH: on the calling thread below `threshold` records,
// otherwise on four workers; face normals complete before vertex normals
// start.
void computeMeshNormals(MeshStore& mesh, int threshold);
