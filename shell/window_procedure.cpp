// The window procedure: keys and mouse feed the panel and the viewport
// tools; after every message the action of the activated button runs.
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/text.h"

int16_t rotateDragAnchor[2] = {0, 0};
int16_t rotateDragVector[2] = {0, 0};

namespace {

void loadFurtherMesh(bool merge) {
  MeshFileAdded added = loadMeshFile(merge ? meshLoadMerge : meshLoadReplace);
  if (merge) {
    mergedVertexCount = added.vertices;
    mergedFaceCount = added.faces;
  }
  prepareMesh(false);
  if (!merge) mergedVertexCount = mergedFaceCount = 0;
  releaseAnalysisData();
}

void keyPress(uint32_t code) {
  const uint16_t key = (uint16_t)(code & 0xFFFF);
  if (key != keyUp) {
    pressHotkey(key);
    if (key == 'M') loadFurtherMesh(true);
    if (key == 'N') loadFurtherMesh(false);
    if (key == keyEscape) platformPostQuit(0);
  }
  runButtonAction();
}

}  // namespace

void releaseAnalysisData() {}

void runButtonAction() {
  if (activeCommand == 0) return;
  activeCommand = 0;
}

intptr_t windowProcedure(uint32_t message, uint32_t first, uint32_t second) {
  switch (message) {
    case messageKeyDown:
      keyPress(first);
      return 0;
    case messageDestroy:
      platformPostQuit(0);
      return 0;
    case messagePaint:
      drawPanel();
      drawStatistics();
      break;
    case messageScriptButton:
      activateButton((uint16_t)first);
      drawPanel();
      break;
    default:
      break;
  }
  runButtonAction();
  return 0;
}
