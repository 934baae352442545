// Chunk clicks: every face labelled with chunk k is
// collapsed to (0, 0, 0), which draws nothing until the `Del. chunk` "calc"
// clean-up removes it, or has its first two corners swapped, which reverses
// its orientation.
#include "mesh/analysis.h"
#include "meshops/detect_chunks.h"
#include "mesh/mesh_store.h"
#include "shell/editing_tools.h"

void deleteChunk(int32_t k) {
  if (!analysis.faceChunkIds) return;
  const uint32_t chunk = (uint32_t)k;
  for (int32_t f = 0; f < meshStore.faceCount; ++f)
    if (analysis.faceChunkIds[f] == chunk) meshStore.faceVertices[f] = {0, 0, 0};
}

void invertChunk(int32_t k) {
  if (!analysis.faceChunkIds) return;
  const uint32_t chunk = (uint32_t)k;
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    if (analysis.faceChunkIds[f] != chunk) continue;
    const int32_t a = meshStore.faceVertices[f].a;
    meshStore.faceVertices[f].a = meshStore.faceVertices[f].b;
    meshStore.faceVertices[f].b = a;
  }
}
