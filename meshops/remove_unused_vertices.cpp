// Remove unused vertices: one array of vertexTotal slots. A pass over the
// face corners marks the vertices in use; a pass over the vertices in order
// gives each marked vertex its new index (the number of used vertices before
// it, never above its old index) and moves its position down to that index;
// a last pass over the corners replaces every index by its vertex's new
// index. This is the renumbering of a list of used vertices built in vertex
// order, without scanning the faces once per vertex.
#include <cstring>

#include "meshops/mesh_cleanup.h"
#include "platform/platform.h"
#include "core/progress.h"

void removeUnusedVertices(MeshStore& mesh) {
  announceProgress("Remove unused vertices ..");
  const int32_t vertexTotal = mesh.vertexCount;
  if (vertexTotal <= 0) {
    mesh.vertexCount = 0;
    clearProgress();
    return;
  }
  const size_t bytes = (size_t)vertexTotal * sizeof(int32_t) + 16;
  int32_t* slots = static_cast<int32_t*>(allocateMeshArray(bytes));
  if (!slots) {
    clearProgress();
    return;
  }
  // Fresh page memory is zero: 0 = unused, 1 = used.
  int32_t* corners = reinterpret_cast<int32_t*>(mesh.faceVertices);
  const int64_t cornerTotal = (int64_t)mesh.faceCount * 3;
  for (int64_t i = 0; i < cornerTotal; ++i) slots[corners[i]] = 1;
  Vec3* positions = mesh.vertexPositions;
  int32_t kept = 0;
  for (int32_t v = 0; v < vertexTotal; ++v) {
    if (!slots[v]) continue;
    slots[v] = kept;
    positions[kept++] = positions[v];
  }
  for (int64_t i = 0; i < cornerTotal; ++i) corners[i] = slots[corners[i]];
  pageFree(slots, bytes);
  mesh.vertexCount = kept;
  clearProgress();
}
