// Midpoint subdivision of the triangles inside the target area.
#pragma once

#include "core/screen_area.h"
#include "mesh/mesh_store.h"

struct TriangulateOptions {
  const float* viewMatrix;  // 3 x 3 view matrix of the last frame
  ScreenArea area;          // target area in viewport pixels
  float centreX, centreY;   // the viewport centre the view positions are taken from
  bool nearSideOnly;        // only faces with a midpoint of negative view z
};

// Splits every selected face of MESH into four through the midpoints of its
// edges and installs the new position and face arrays in it: vertexCount
// grows by edgeCount (one midpoint per edge, many not used yet) and faceCount
// becomes the number of faces written. Needs edgeList current for
// faceVertices (the last prepareMesh). Faces are selected by `options`. Shows "Do triangulation .."
// while it runs. When the new arrays cannot be had it shows "Memory fail.",
// leaves the mesh as it was and returns false.
bool triangulate(MeshStore& mesh, const TriangulateOptions& options);
