// Collided edges: edges that, as segments, pass through a face of the mesh
// that does not use either of their ends; and the smoothing that pulls such
// edges back out of the faces they pierce.
#pragma once

#include <cstddef>
#include <cstdint>

// One bit per edge: bit (e mod 8) of byte (e div 8); null while absent.
extern uint8_t* collidedEdgeFlags;
// Of the collided edges, those at unwelded seams: every face they hit has a
// corner at the position of one of their ends (a vertex there that is not
// shared). Set by detectCollidedEdges.
extern int32_t collidedSeamEdgeCount;

// Creates collidedEdgeFlags with edgeCount / 8 + 32 zero bytes (releasing any
// previous flags) and sets collidedEdgeCount to 0. False after "Memory fail.".
bool createCollidedEdgeFlags();
void releaseCollidedEdgeFlags();

// Shows "Collided edges detecting ..", sets the bit of every collided edge in
// collidedEdgeFlags (just created by the caller) and stores their number in
// collidedEdgeCount, and the number of them at unwelded seams in
// collidedSeamEdgeCount. Four workers, each over a quarter of the edges.
// After "Memory fail." the flags stay clear and both counts 0.
void detectCollidedEdges();

// Shows "Smooth inside edges..". For every collided edge, the end that lies
// behind the first face it pierces (in face order) is moved to 0.008889 before
// that face; all edges are tested against the unmoved mesh, and a vertex moved
// by several edges takes the position from the last of them in edgeList. The
// caller runs prepareMesh. After "Memory fail." the mesh is left as it was.
void smoothInsideEdges();
