// Collided edges: edges that, as segments, pass through a face of the mesh
// that does not use either of their ends; and the smoothing that pulls such
// edges back out of the faces they pierce.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mesh/analysis.h"
#include "mesh/mesh_store.h"

// Creates the analysis's collidedEdgeFlags with edgeCount / 8 + 32 zero bytes
// (releasing any previous flags) and sets collidedEdgeCount to 0. False after
// "Memory fail.".
bool createCollidedEdgeFlags(const MeshStore& mesh, MeshAnalysis& analysis);
void releaseCollidedEdgeFlags(MeshAnalysis& analysis);

// Shows "Collided edges detecting ..", sets the bit of every collided edge of
// the mesh in the analysis's collidedEdgeFlags (just created by the caller)
// and stores their number in collidedEdgeCount, and the number of them at
// unwelded seams in collidedSeamEdgeCount. Four workers, each over a quarter of the edges.
// After "Memory fail." the flags stay clear and both counts 0.
void detectCollidedEdges(const MeshStore& mesh, MeshAnalysis& analysis);

// Shows "Smooth inside edges..". For every collided edge, the end that lies
// behind the first face it pierces (in face order) is moved to 0.008889 before
// that face; all edges are tested against the unmoved mesh, and a vertex moved
// by several edges takes the position from the last of them in edgeList. The
// caller runs prepareMesh. After "Memory fail." the mesh is left as it was.
void smoothInsideEdges(MeshStore& mesh);
