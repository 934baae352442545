// Face removal by clipping to the target area (the removals by visibility,
// inside faces and front cropping, are in render/). It replaces the mesh's
// faceVertices by a new array holding the kept faces in their old order and
// sets faceCount; the caller then runs removeUnusedVertices and prepareMesh
// with edges. When memory cannot be had it shows "Memory fail." and leaves
// the mesh as it was. It returns true when it replaced faceVertices.
#pragma once

#include "core/screen_area.h"
#include "mesh/mesh_store.h"

// Keeps the faces of MESH whose three corners in its viewVertexPositions lie
// inside the area, right and bottom ends excluded. When every face stays,
// nothing changes and it returns false.
bool clipFacesToArea(MeshStore& mesh, const ScreenArea& area);
