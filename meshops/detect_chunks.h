// Chunk detection: every face gets the number of its connected part.
#pragma once

#include <cstdint>

// One label per face, 1 .. chunkCount (32 bits, 4 bytes per face); null
// while there are no labels. chunkCount itself lives with the statistics (shell/text.h).
extern uint32_t* faceChunkIds;

// Shows "Chunks detecting ..", labels the faces of the current mesh into a
// new faceChunkIds array and returns the number of chunks; the caller stores
// it in chunkCount. On a failed allocation shows "Memory fail.", leaves
// faceChunkIds null and returns 0. Release any previous labels first.
int32_t detectChunks();
// Releases faceChunkIds (if any).
void releaseFaceChunkIds();
