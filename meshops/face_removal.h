// Face removal: inside faces (never seen from 972 directions), front
// cropping (seen from 27 directions around the current view) and clipping
// to the target area. Each replaces faceVertices by a new array holding the
// kept faces in their old order and sets faceCount; the caller then runs
// removeUnusedVertices (result into vertexCount) and prepareMesh with edges.
// When memory cannot be had each shows "Memory fail." and leaves the mesh as
// it was. Each returns true when it replaced faceVertices.
#pragma once

#include <cstdint>

// Workers the visibility renders are spread over; 0 = one per processor.
// The kept faces do not depend on it.
extern int32_t faceRemovalWorkerCount;

// Keeps the faces that are the nearest surface at some cell of a 1000 x 1000
// grid in some of the views z = 0, 32, .. 256 by y = 0, 32, .. 256 by
// x = 0, 32, .. 256 (steps of pi/128) of vertexPositions. Shows
// "Remove inside faces .." while it works.
bool removeInsideFaces();

// The same test with the 27 views z, y, x in {-17, -1, 15} of the last
// frame's viewVertexPositions, which are first refitted to the unit cube in
// place. Shows "Remove inside faces .." while it works.
bool cropFront();

// Keeps the faces whose three corners in viewVertexPositions lie inside the
// target area: x from the smaller to the larger x of targetCornerA and
// targetCornerB, right end excluded, and y likewise. When every face stays,
// nothing changes and it returns false.
bool clipFacesToArea();
