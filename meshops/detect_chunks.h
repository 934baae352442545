// Chunk detection: every face gets the number of its connected part.
#pragma once

#include <cstdint>

#include "mesh/analysis.h"
#include "mesh/mesh_store.h"

// Shows "Chunks detecting ..", labels the faces of MESH into a new
// faceChunkIds array of ANALYSIS, sets its chunkCount and returns it. On a
// failed allocation shows "Memory fail.", leaves faceChunkIds null and gives
// 0. Release any previous labels first.
int32_t detectChunks(const MeshStore& mesh, MeshAnalysis& analysis);
// Releases the faceChunkIds of ANALYSIS (if any).
void releaseFaceChunkIds(MeshAnalysis& analysis);
