// The table of distinct edges of a mesh store.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

// Rebuilds MESH's edgeList from its faceVertices; returns the new edge count (the caller
// stores it in edgeCount). On a failed allocation shows "Memory fail." and
// leaves edgeList and edgeCount as they were, returning edgeCount.
int32_t buildEdgeList(MeshStore& mesh);
