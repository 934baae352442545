// Midpoint subdivision of the triangles inside the target area.
#pragma once

// Splits every selected face into four through the midpoints of its edges and
// installs the new position and face arrays: vertexCount grows by edgeCount
// (one midpoint per edge, many not used yet) and faceCount becomes the number
// of faces written. Needs edgeList current for faceVertices (the last
// prepareMesh) and viewMatrix of the last frame. Shows "Do triangulation .."
// while it runs. When the new arrays cannot be had it shows "Memory fail.",
// leaves the mesh as it was and returns false.
bool triangulate();
