// Rollback of a failed mesh change. The positions, faces and counts come
// from the undo step recorded for the change (a MeshSnapshot), or from a
// copy of its own when none was recorded; putting it back installs its
// arrays as the geometry, so nothing is copied twice. The edge table is
// copied too: put back as it was, it needs no memory to rebuild (the failure
// may have left none). The derived arrays are re-created only when the ones
// in the store have no room for the restored counts (an operation released
// them, or they were made for fewer records). The restored positions are
// already fitted to the unit cube: fitting them again would move each by a
// rounding step, so the normals and texture coordinates are rebuilt without
// the fit.
#include "shell/mesh_rollback.h"

#include <cstring>

#include "core/progress.h"
#include "mesh/mesh_snapshot.h"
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
  MeshSnapshot own;         // the copy made when no undo step was recorded
  bool sharesStep = false;  // the recorded step's copy serves (heldRecordedMesh)
  Edge* edgeTable = nullptr;
  size_t edgeBytes = 0;
  int32_t edges = 0;
  uint16_t button = 0;  // the activated button, 0 for none
  uint8_t option = 0;   // its option before the activation
  unsigned messagesBefore = 0;
};

MeshCopy kept;

void freeCopy() {
  releaseMeshSnapshot(kept.own);
  if (kept.sharesStep) releaseRecordedMesh();
  if (kept.edgeTable) pageFree(kept.edgeTable, kept.edgeBytes);
  kept = MeshCopy();
}

void putBack() {
  MeshSnapshot* copy = kept.sharesStep ? heldRecordedMesh() : &kept.own;
  if (!copy) return;
  putBackMeshSnapshot(meshStore, *copy);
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
  rebuildDerivedArrays(meshStore, options);
}

}  // namespace

bool beginMeshChange(const char* undoLabel) {
  freeCopy();
  // The undo step recorded for this change holds the positions, faces and
  // counts; only a change without one copies them here.
  if (undoLabel) {
    recordUndoStep(undoLabel);
    kept.sharesStep = holdRecordedMesh() != nullptr;
  }
  const int32_t edges = meshStore.edgeList && meshStore.edgeCount > 0 ? meshStore.edgeCount : 0;
  kept.edgeBytes = sizeof(Edge) * (size_t)edges + 16;
  if (kept.sharesStep || takeMeshSnapshot(meshStore, kept.own)) kept.edgeTable = static_cast<Edge*>(pageAlloc(kept.edgeBytes));
  if (!kept.edgeTable) {
    platformMessageBox("Memory fail.");
    freeCopy();
    dropLastUndoStep();
    return false;
  }
  if (edges > 0) std::memcpy(kept.edgeTable, meshStore.edgeList, sizeof(Edge) * (size_t)edges);
  kept.edges = edges;
  if (buttonPanel.activeCommand != 0) {
    const ButtonRecord& b = button(buttonPanel.activeCommand);
    kept.button = buttonPanel.activeCommand;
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
