// Front cropping: faces not seen from 27 directions around the current view go.
// Each replaces faceVertices by a new array holding the kept faces in their
// old order and sets faceCount; the caller then runs removeUnusedVertices
// (result into vertexCount) and prepareMesh with edges. When memory cannot be
// had each shows "Memory fail." and leaves the mesh as it was. Each returns
// true when it replaced faceVertices.
#pragma once

#include "mesh/mesh_store.h"

// The visibility test of removeInsideFaces with the 27 views z, y, x in
// {-17, -1, 15} of the last frame's viewVertexPositions, which are first
// refitted to the unit cube in place, over MESH. WORKERS as for
// keepVisibleFaces (0 = one per processor). Shows "Remove inside faces .."
// while it works.
bool cropFront(MeshStore& mesh, int32_t workers = 0);
