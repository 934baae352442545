// Results of the mesh analyses kept beside the mesh: the counts shown in the
// statistics block.
#pragma once

#include <cstdint>

// Written by the collided-edge search and the chunk detection (and cleared
// by the shell when the results are switched off or the mesh changes).
extern int32_t collidedEdgeCount;
extern int32_t chunkCount;
