// Mesh-changing button actions.
#include "shell/mesh_actions.h"

#include "mesh/mesh_store.h"
#include "mesh/object_actions.h"
#include "meshops/make_displacement.h"
#include "meshops/mesh_cleanup.h"
#include "meshops/remove_redundant_vertices.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/settings.h"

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
