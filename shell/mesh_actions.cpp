// Mesh-changing button actions. Each runs between beginMeshChange and
// endMeshChange, so an action whose operations run out of memory part-way
// ("Memory fail." shown) leaves the mesh exactly as it was.
#include "shell/mesh_actions.h"

#include "mesh/analysis.h"
#include "mesh/mesh_store.h"
#include "meshops/object_actions.h"
#include "meshops/collided_edges.h"
#include "meshops/detect_chunks.h"
#include "meshops/face_removal.h"
#include "meshops/make_displacement.h"
#include "meshops/mesh_cleanup.h"
#include "meshops/prepare_mesh.h"
#include "meshops/remove_cracks.h"
#include "meshops/remove_redundant_vertices.h"
#include "meshops/triangulate.h"
#include "core/progress.h"
#include "platform/platform.h"
#include "render/crop_front.h"
#include "render/remove_inside_faces.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/status.h"
#include "shell/mesh_rollback.h"
#include "shell/panel.h"
#include "shell/settings.h"
#include "render/draw_text.h"
#include "shell/statistics.h"
#include "shell/undo.h"
#include "shell/window_procedure.h"

void displaceAction() {
  if (!beginMeshChange("do displ.")) return;
  makeDisplacement(meshStore, displacementSetting());
  prepareMesh(meshStore, true, texProjectionSetting());  // the faces are unchanged, so are the edges
  endMeshChange();
}

void removeUnusedAction() {
  const int32_t vertices = meshStore.vertexCount;
  if (!beginMeshChange("Rm unu ver")) return;
  removeUnusedVertices(meshStore);
  if (meshStore.vertexCount == vertices) dropLastUndoStep();  // nothing unused, or "Memory fail."
  prepareMesh(meshStore, false, texProjectionSetting());
  endMeshChange();
}

void removeRedundantAction() {
  const int32_t vertices = meshStore.vertexCount, faces = meshStore.faceCount;
  if (!beginMeshChange("Rm red ver")) return;
  removeRedundantVertices(meshStore, weldTolerances[buttonOption(buttonSetWeldTolerance)], normalCareSetting());
  // Every weld removes a vertex: equal counts mean no weld or "Memory fail.".
  if (meshStore.vertexCount == vertices && meshStore.faceCount == faces) dropLastUndoStep();
  prepareMesh(meshStore, false, texProjectionSetting());
  endMeshChange();
}

void currentObjectAction() {
  if (!beginMeshChange("cur object")) return;
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
  releaseAnalysisData();
  buildCurrentObject(meshStore, buttonOption(buttonCurrentObject), texProjectionSetting());  // re-created store, then prepareMesh with edges
  if (buttonOption(buttonCurrentObject) == 0)  // the file's mesh read again
    reportSetAsideVertices(countNonFiniteVertices(meshStore.vertexPositions, meshStore.vertexCount));
  endMeshChange();
}

void bezierSurfaceAction() {
  if (!beginMeshChange("bezier sr.")) return;
  releaseAnalysisData();
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
  buildBezierObject(meshStore, bezier, buttonOption(buttonBezierSurface), buttonOption(buttonCurrentObject), texProjectionSetting());  // "off" rebuilds the `cur object` choice
  endMeshChange();
}

// Subdivision, then the clean-up it needs: unused vertices, degenerate faces
// and the T-junction cracks at the border of the refined area. The midpoint
// vertices are appended after every vertex, so a merged mesh no longer is the
// last block of vertices: its separate placement ends here.
void triangulateAction() {
  if (!beginMeshChange("do triang.")) return;
  if (!triangulate(meshStore, triangulateSetting())) {  // "Memory fail." shown, mesh unchanged
    endMeshChange();
    return;
  }
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
  removeUnusedVertices(meshStore);
  // Without derived arrays for the refined counts nothing further can run.
  if (allocateMeshStore(keepGeometry)) {
    prepareMesh(meshStore, false, texProjectionSetting());
    removeDegenerateFaces(meshStore);
    removeCracks(meshStore);
    removeDegenerateFaces(meshStore);
    if (allocateMeshStore(keepGeometry)) prepareMesh(meshStore, false, texProjectionSetting());
  }
  endMeshChange();
}

// A detection that runs out of memory ("Memory fail." shown) leaves no
// half result: its labels or flags go and its button is off again.
void markCollidedAction(int option) {
  releaseCollidedEdgeFlags(analysis);
  if (option != 1) return;
  const unsigned shown = platformMessageBoxCount();
  if (createCollidedEdgeFlags(meshStore, analysis)) detectCollidedEdges(meshStore, analysis);
  if (!progressSettleCancelled() && platformMessageBoxCount() == shown) return;
  releaseCollidedEdgeFlags(analysis);
  analysis.collidedEdgeCount = 0;
  button(buttonMarkCollided).currentOption = offOnOff;
  drawPanel();
}

void searchChunksAction(int option) {
  releaseFaceChunkIds(analysis);
  if (option != 1) return;
  const unsigned shown = platformMessageBoxCount();
  detectChunks(meshStore, analysis);
  if (!progressSettleCancelled() && platformMessageBoxCount() == shown) return;
  releaseFaceChunkIds(analysis);
  analysis.chunkCount = 0;
  button(buttonSearchChunks).currentOption = offOnOff;
  drawPanel();
}

void smoothInsideAction() {
  if (!beginMeshChange("Sm ins edg")) return;
  smoothInsideEdges(meshStore);
  prepareMesh(meshStore, false, texProjectionSetting());
  endMeshChange();
}

void deleteChunkAction(int option) {
  if (option != 2) return;  // "del." works by clicking chunk markers
  const int32_t vertices = meshStore.vertexCount, faces = meshStore.faceCount;
  if (!beginMeshChange("Del. chunk")) return;
  removeDegenerateFaces(meshStore);
  removeUnusedVertices(meshStore);
  if (meshStore.vertexCount == vertices && meshStore.faceCount == faces) dropLastUndoStep();
  prepareMesh(meshStore, false, texProjectionSetting());
  if (endMeshChange()) releaseAnalysisData();
  drawStatistics();
}

// The face-removal operations return false when they left the faces as they
// were ("Memory fail.", or clipping kept every face): nothing to clean then.
void removeInsideAction() {
  const int32_t vertices = meshStore.vertexCount, faces = meshStore.faceCount;
  if (!beginMeshChange("Rm ins fac")) return;
  if (removeInsideFaces(meshStore)) {
    removeUnusedVertices(meshStore);
    prepareMesh(meshStore, false, texProjectionSetting());
  }
  if (meshStore.vertexCount == vertices && meshStore.faceCount == faces) dropLastUndoStep();  // no face went
  endMeshChange();
}

void cropFrontAction() {
  const int32_t vertices = meshStore.vertexCount, faces = meshStore.faceCount;
  if (!beginMeshChange("Crop front")) return;
  if (cropFront(meshStore)) {
    removeUnusedVertices(meshStore);
    prepareMesh(meshStore, false, texProjectionSetting());
  }
  if (meshStore.vertexCount == vertices && meshStore.faceCount == faces) dropLastUndoStep();  // no face went
  endMeshChange();
}

void clipFacesAction() {
  const int32_t before = meshStore.faceCount;
  if (!beginMeshChange("Clip faces")) return;
  clipFacesToArea(meshStore, targetAreaSetting());
  if (meshStore.faceCount != before) {
    removeUnusedVertices(meshStore);
    prepareMesh(meshStore, false, texProjectionSetting());
  } else {
    dropLastUndoStep();  // every face inside the area
  }
  endMeshChange();
}
