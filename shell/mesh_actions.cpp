// Mesh-changing button actions.
#include "shell/mesh_actions.h"

#include "mesh/mesh_store.h"
#include "mesh/object_actions.h"
#include "meshops/collided_edges.h"
#include "meshops/detect_chunks.h"
#include "meshops/make_displacement.h"
#include "meshops/mesh_cleanup.h"
#include "meshops/remove_cracks.h"
#include "meshops/remove_redundant_vertices.h"
#include "meshops/triangulate.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/settings.h"
#include "shell/text.h"
#include "shell/undo.h"

void displaceAction() {
  recordUndoStep("do displ.");
  makeDisplacement();
  prepareMesh(true);  // the faces are unchanged, so are the edges
}

void removeUnusedAction() {
  const int32_t vertices = vertexCount;
  recordUndoStep("Rm unu ver");
  vertexCount = removeUnusedVertices(faceVertices, vertexPositions, faceCount, vertexCount);
  if (vertexCount == vertices) dropLastUndoStep();  // nothing unused, or "Memory fail."
  prepareMesh(false);
}

void removeRedundantAction() {
  const int32_t vertices = vertexCount, faces = faceCount;
  recordUndoStep("Rm red ver");
  removeRedundantVertices(weldTolerances[buttonOption(buttonSetWeldTolerance)]);
  // Every weld removes a vertex: equal counts mean no weld or "Memory fail.".
  if (vertexCount == vertices && faceCount == faces) dropLastUndoStep();
  prepareMesh(false);
}

void currentObjectAction() {
  recordUndoStep("cur object");
  mergedVertexCount = mergedFaceCount = 0;
  releaseAnalysisData();
  buildCurrentObject();  // re-created store, then prepareMesh with edges
}

void bezierSurfaceAction() {
  recordUndoStep("bezier sr.");
  releaseAnalysisData();
  mergedVertexCount = mergedFaceCount = 0;
  buildBezierObject();  // "off" rebuilds the `cur object` choice
}

// Subdivision, then the clean-up it needs: unused vertices, degenerate faces
// and the T-junction cracks at the border of the refined area. The midpoint
// vertices are appended after every vertex, so a merged mesh no longer is the
// last block of vertices: its separate placement ends here.
void triangulateAction() {
  recordUndoStep("do triang.");
  if (!triangulate()) {  // "Memory fail." shown, mesh unchanged
    dropLastUndoStep();
    return;
  }
  mergedVertexCount = mergedFaceCount = 0;
  vertexCount = removeUnusedVertices(faceVertices, vertexPositions, faceCount, vertexCount);
  allocateMeshStore(keepGeometry);
  prepareMesh(false);
  removeDegenerateFaces();
  removeCracks();
  removeDegenerateFaces();
  allocateMeshStore(keepGeometry);
  prepareMesh(false);
}

void markCollidedAction(int option) {
  releaseCollidedEdgeFlags();
  if (option == 1 && createCollidedEdgeFlags()) detectCollidedEdges();
}

void searchChunksAction(int option) {
  releaseFaceChunkIds();
  if (option == 1) chunkCount = detectChunks();
}

void smoothInsideAction() {
  recordUndoStep("Sm ins edg");
  smoothInsideEdges();
  prepareMesh(false);
}

void deleteChunkAction(int option) {
  if (option != 2) return;  // "del." works by clicking chunk markers
  const int32_t vertices = vertexCount, faces = faceCount;
  recordUndoStep("Del. chunk");
  removeDegenerateFaces();
  vertexCount = removeUnusedVertices(faceVertices, vertexPositions, faceCount, vertexCount);
  if (vertexCount == vertices && faceCount == faces) dropLastUndoStep();
  prepareMesh(false);
  releaseAnalysisData();
  drawStatistics();
}
