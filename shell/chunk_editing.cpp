// Chunk clicks: every face labelled with chunk k is
// collapsed to (0, 0, 0), which draws nothing until the `Del. chunk` "calc"
// clean-up removes it, or has its first two corners swapped, which reverses
// its orientation.
#include "meshops/detect_chunks.h"
#include "mesh/mesh_store.h"
#include "shell/editing_tools.h"

void deleteChunk(int32_t k) {
  if (!faceChunkIds) return;
  const uint32_t chunk = (uint32_t)k;
  for (int32_t f = 0; f < faceCount; ++f)
    if (faceChunkIds[f] == chunk) faceVertices[f] = {0, 0, 0};
}

void invertChunk(int32_t k) {
  if (!faceChunkIds) return;
  const uint32_t chunk = (uint32_t)k;
  for (int32_t f = 0; f < faceCount; ++f) {
    if (faceChunkIds[f] != chunk) continue;
    const int32_t a = faceVertices[f].a;
    faceVertices[f].a = faceVertices[f].b;
    faceVertices[f].b = a;
  }
}
