// The visibility renders shared by inside-face removal and front cropping.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

// One view: rotation angle indices in steps of pi/128.
struct ViewAngles {
  int32_t z, y, x;
};

// Renders the faceCount faces of MESH's faceVertices over POSITIONS
// (vertexCount records) in each of the VIEW_TOTAL views into a 1000 x 1000
// grid of face ids, and replaces faceVertices by the faces seen in some view
// (they hold some cell, or nothing lies more than 2 depth units in front of
// their centroid's cell), in their old order (SPARE_BYTES after the last
// record), setting faceCount. The views are spread over WORKERS threads
// (0 = one per processor, at most 64); the kept faces do not depend on it.
// False, after "Memory fail.", when memory cannot be had, or when the work
// was asked to stop; the mesh is then unchanged.
bool keepVisibleFaces(MeshStore& mesh, const Vec3* positions, const ViewAngles* views, int32_t viewTotal,
                      size_t spareBytes, int32_t workers);
