// Mesh-changing button actions.
#include "shell/mesh_actions.h"

#include "mesh/mesh_store.h"
#include "meshops/make_displacement.h"
#include "meshops/mesh_cleanup.h"
#include "meshops/remove_redundant_vertices.h"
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
