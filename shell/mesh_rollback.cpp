// Rollback of a failed mesh change. The copy is plain page memory sized like
// the store's own geometry arrays; putting it back installs it as the
// geometry, so nothing is copied twice. The edge table is copied too: put
// back as it was, it needs no memory to rebuild (the failure may have left
// none). The derived arrays are re-created only when the ones in the store
// have no room for the restored counts (an operation released them, or they
// were made for fewer records). The restored positions are already fitted
// to the unit cube: fitting them again would move each by a rounding step,
// so the normals and texture coordinates are rebuilt without the fit.
#include "shell/mesh_rollback.h"

#include <algorithm>
#include <cstring>

#include "core/progress.h"
#include "mesh/mesh_store.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/panel.h"
#include "shell/settings.h"
#include "shell/undo.h"

namespace {

struct MeshCopy {
  Vec3* positions = nullptr;
  size_t positionBytes = 0;
  Face* faces = nullptr;
  size_t faceBytes = 0;
  Edge* edgeTable = nullptr;
  size_t edgeBytes = 0;
  int32_t vertices = 0, faceTotal = 0, edges = 0, mergedVertices = 0, mergedFaces = 0;
  uint16_t button = 0;  // the activated button, 0 for none
  uint8_t option = 0;   // its option before the activation
  unsigned messagesBefore = 0;
};

MeshCopy kept;

void freeCopy() {
  if (kept.positions) pageFree(kept.positions, kept.positionBytes);
  if (kept.faces) pageFree(kept.faces, kept.faceBytes);
  if (kept.edgeTable) pageFree(kept.edgeTable, kept.edgeBytes);
  kept = MeshCopy();
}

void putBack() {
  installGeometry(kept.positions, kept.positionBytes, kept.faces, kept.faceBytes);
  kept.positions = nullptr;
  kept.faces = nullptr;
  meshStore.vertexCount = kept.vertices;
  meshStore.faceCount = kept.faceTotal;
  meshStore.mergedVertexCount = kept.mergedVertices;
  meshStore.mergedFaceCount = kept.mergedFaces;
  if (!meshStoreHoldsCounts() && !allocateMeshStore(keepGeometry)) {
    // Not even the derived arrays of the old mesh: an empty mesh rather than
    // counts that point into absent storage.
    releaseMeshStore(meshStoreWhole);
    meshStore.vertexCount = meshStore.faceCount = meshStore.edgeCount = 0;
    meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
    return;
  }
  DerivedArrayOptions options;
  options.texProjection = texProjectionSetting();
  options.keptEdges = kept.edgeTable;
  options.keptEdgeCount = kept.edges;
  rebuildDerivedArrays(options);
}

}  // namespace

bool beginMeshChange() {
  freeCopy();
  // The whole position array, not only vertexCount records: the pipe editor
  // lowers the counts without touching the arrays, so faces may still refer
  // to positions past vertexCount.
  const size_t livePositionBytes = meshStore.vertexPositions ? meshStore.vertexPositionsCapacity : 0;
  kept.positionBytes = std::max(vertexPositionsBytes(meshStore.vertexCount), livePositionBytes);
  kept.faceBytes = faceVerticesBytes(meshStore.faceCount);
  const int32_t edges = meshStore.edgeList && meshStore.edgeCount > 0 ? meshStore.edgeCount : 0;
  kept.edgeBytes = sizeof(Edge) * (size_t)edges + 16;
  kept.positions = static_cast<Vec3*>(allocateMeshArray(kept.positionBytes));
  kept.faces = kept.positions ? static_cast<Face*>(allocateMeshArray(kept.faceBytes)) : nullptr;
  kept.edgeTable = kept.faces ? static_cast<Edge*>(allocateMeshArray(kept.edgeBytes)) : nullptr;
  if (!kept.edgeTable) {
    freeCopy();
    dropLastUndoStep();
    return false;
  }
  if (livePositionBytes > 0) std::memcpy(kept.positions, meshStore.vertexPositions, livePositionBytes);
  if (meshStore.faceCount > 0 && meshStore.faceVertices) std::memcpy(kept.faces, meshStore.faceVertices, sizeof(Face) * (size_t)meshStore.faceCount);
  if (edges > 0) std::memcpy(kept.edgeTable, meshStore.edgeList, sizeof(Edge) * (size_t)edges);
  kept.edges = edges;
  kept.vertices = meshStore.vertexCount;
  kept.faceTotal = meshStore.faceCount;
  kept.mergedVertices = meshStore.mergedVertexCount;
  kept.mergedFaces = meshStore.mergedFaceCount;
  if (activeCommand != 0) {
    const ButtonRecord& b = button(activeCommand);
    kept.button = activeCommand;
    kept.option = b.optionCount == 0 || b.optionCount == 255
                      ? b.currentOption
                      : (uint8_t)((b.currentOption + b.optionCount - 1) % b.optionCount);
  }
  kept.messagesBefore = platformMessageBoxCount();
  return true;
}

bool endMeshChange() {
  // Asked to stop, the change ends as a failed one.
  const bool cancelled = progressSettleCancelled();
  if (!cancelled && platformMessageBoxCount() == kept.messagesBefore) {
    freeCopy();
    return true;
  }
  const uint16_t id = kept.button;
  const uint8_t option = kept.option;
  putBack();
  freeCopy();
  dropLastUndoStep();
  if (id != 0) {
    button(id).currentOption = option;
    drawPanel();
  }
  return false;
}

void overlookMeshChangeMessages() { kept.messagesBefore = platformMessageBoxCount(); }
