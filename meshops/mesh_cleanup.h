// Clean-up after operations that remove or replace faces: unused vertices
// and degenerate faces.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

// Drops every vertex that none of the FACE_TOTAL faces names: the kept
// vertices are packed in their old order from the start of POSITIONS and the
// face indices renumbered in place. Returns the number of kept vertices; the
// caller stores it in vertexCount and runs prepareMesh with edges. Shows
// "Remove unused vertices .." while it works. When its work memory cannot be
// had it shows "Memory fail.", leaves the arrays as they were and returns
// VERTEX_TOTAL.
int32_t removeUnusedVertices(Face* faces, Vec3* positions, int32_t faceTotal, int32_t vertexTotal);

// Drops every face of the current mesh that names a vertex more than once,
// packing the others in order from the start of faceVertices, and sets
// faceCount.
void removeDegenerateFaces();
