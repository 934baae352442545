// Inside-face removal: faces never seen from 972 directions go.
// Each replaces faceVertices by a new array holding the kept faces in their
// old order and sets faceCount; the caller then runs removeUnusedVertices
// (result into vertexCount) and prepareMesh with edges. When memory cannot be
// had each shows "Memory fail." and leaves the mesh as it was. Each returns
// true when it replaced faceVertices.
#pragma once

#include "mesh/mesh_store.h"

// Keeps the faces that are seen in some of the views z = 0, 32, .. 256 by
// y = 0, 32, .. 256 by x = 0, 32, .. 256 (steps of pi/128) of
// vertexPositions: the nearest surface at some cell of a 1000 x 1000 grid,
// or with nothing more than 2 depth units in front of their centroid (so a
// face too small or thin to hold a cell is kept on the outer surface), over
// MESH. WORKERS as for keepVisibleFaces (0 = one per processor). Shows
// "Remove inside faces .." while it works.
bool removeInsideFaces(MeshStore& mesh, int32_t workers = 0);
