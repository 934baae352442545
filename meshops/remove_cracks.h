// Closing the T-junctions that a partial subdivision leaves.
#pragma once

#include "mesh/mesh_store.h"

// For each edge (a, b) of the mesh's edgeList, in order: when a vertex lies
// at the edge's midpoint (within 0.00005 in x, y and z), the first face that
// holds the edge is split through it into (m, t, a), in place, and
// (m, t, b), appended; both are oriented like the face's normal in
// faceNormals. Needs
// edgeList sorted by (lower, higher) as buildEdgeList makes it, and
// faceNormals from the last prepareMesh. Shows "Remove cracks .." while it
// runs. When its memory cannot be had it shows "Memory fail." and leaves the
// mesh as it was.
void removeCracks(MeshStore& mesh);
