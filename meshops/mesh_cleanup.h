// Clean-up after operations that remove or replace faces: unused vertices
// and degenerate faces.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

// Drops every vertex of MESH that none of its faces names: the kept vertices
// are packed in their old order from the start of vertexPositions, the face
// indices renumbered in place and vertexCount set to the number kept; the
// caller runs prepareMesh with edges. Shows "Remove unused vertices .." while
// it works. When its work memory cannot be had it shows "Memory fail." and
// leaves the mesh as it was.
void removeUnusedVertices(MeshStore& mesh);

// Drops every face of MESH that names a vertex more than once, packing the
// others in order from the start of faceVertices, and sets faceCount.
void removeDegenerateFaces(MeshStore& mesh);
