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

int32_t removeUnusedVertices(Face* faces, Vec3* positions, int32_t faceTotal, int32_t vertexTotal) {
  announceProgress("Remove unused vertices ..");
  if (vertexTotal <= 0) {
    clearProgress();
    return 0;
  }
  const size_t bytes = (size_t)vertexTotal * sizeof(int32_t) + 16;
  int32_t* slots = static_cast<int32_t*>(allocateMeshArray(bytes));
  if (!slots) {
    clearProgress();
    return vertexTotal;
  }
  // Fresh page memory is zero: 0 = unused, 1 = used.
  int32_t* corners = reinterpret_cast<int32_t*>(faces);
  const int64_t cornerTotal = (int64_t)faceTotal * 3;
  for (int64_t i = 0; i < cornerTotal; ++i) slots[corners[i]] = 1;
  int32_t kept = 0;
  for (int32_t v = 0; v < vertexTotal; ++v) {
    if (!slots[v]) continue;
    slots[v] = kept;
    positions[kept++] = positions[v];
  }
  for (int64_t i = 0; i < cornerTotal; ++i) corners[i] = slots[corners[i]];
  pageFree(slots, bytes);
  clearProgress();
  return kept;
}
