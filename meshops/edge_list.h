// The table of distinct edges of the current mesh.
#pragma once

#include <cstdint>

// Rebuilds edgeList from faceVertices; returns the new edge count (the caller
// stores it in edgeCount). On a failed allocation shows "Memory fail." and
// leaves edgeList and edgeCount as they were, returning edgeCount.
int32_t buildEdgeList();
