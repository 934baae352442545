// Results of the mesh analyses, kept beside the mesh: the collided-edge
// flags and the chunk labels, with their counts for the statistics block.
#pragma once

#include <cstddef>
#include <cstdint>

struct MeshAnalysis {
  uint8_t* collidedEdgeFlags = nullptr;  // one bit per edge of edgeList, or null
  int32_t collidedEdgeCount = 0;
  // Of the collided edges, those at unwelded seams: every face they hit has a
  // corner at the position of one of their ends (a vertex there that is not
  // shared).
  int32_t collidedSeamEdgeCount = 0;
  uint32_t* faceChunkIds = nullptr;      // one chunk label per face (1 .. chunkCount), or null
  size_t faceChunkIdsCapacity = 0;       // bytes faceChunkIds was allocated with (0: none)
  int32_t chunkCount = 0;
};

// The results for the current mesh. Written by the collided-edge search and
// the chunk detection (and cleared by the shell when the results are
// switched off or the mesh changes); read by the overlays.
extern MeshAnalysis analysis;
