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

void displaceAction() {
  makeDisplacement();
  prepareMesh(true);  // the faces are unchanged, so are the edges
}

void removeUnusedAction() {
  vertexCount = removeUnusedVertices(faceVertices, vertexPositions, faceCount, vertexCount);
  prepareMesh(false);
}

void removeRedundantAction() {
  removeRedundantVertices(weldTolerances[buttonOption(buttonSetWeldTolerance)]);
  prepareMesh(false);
}

void currentObjectAction() {
  mergedVertexCount = mergedFaceCount = 0;
  releaseAnalysisData();
  buildCurrentObject();  // re-created store, then prepareMesh with edges
}

void bezierSurfaceAction() {
  releaseAnalysisData();
  mergedVertexCount = mergedFaceCount = 0;
  buildBezierObject();  // "off" rebuilds the `cur object` choice
}

// Subdivision, then the clean-up it needs: unused vertices, degenerate faces
// and the T-junction cracks at the border of the refined area. The midpoint
// vertices are appended after every vertex, so a merged mesh no longer is the
// last block of vertices: its separate placement ends here.
void triangulateAction() {
  if (!triangulate()) return;  // "Memory fail." shown, mesh unchanged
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
  smoothInsideEdges();
  prepareMesh(false);
}

void deleteChunkAction(int option) {
  if (option != 2) return;  // "del." works by clicking chunk markers
  removeDegenerateFaces();
  vertexCount = removeUnusedVertices(faceVertices, vertexPositions, faceCount, vertexCount);
  prepareMesh(false);
  releaseAnalysisData();
  drawStatistics();
}
