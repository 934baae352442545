// Face removal by clipping to the target area (the removals by visibility,
// inside faces and front cropping, are in render/). It replaces faceVertices
// by a new array holding the kept faces in their old order and sets faceCount; the caller then runs
// removeUnusedVertices (result into vertexCount) and prepareMesh with edges.
// When memory cannot be had it shows "Memory fail." and leaves the mesh as
// it was. It returns true when it replaced faceVertices.
#pragma once

#include "core/screen_area.h"

// Keeps the faces whose three corners in viewVertexPositions lie inside the
// area, right and bottom ends excluded. When every face stays, nothing
// changes and it returns false.
bool clipFacesToArea(const ScreenArea& area);
