// The derived arrays of a changed mesh, made from its positions and faces.
#include "meshops/prepare_mesh.h"

#include "core/progress.h"
#include "mesh/mesh_store.h"
#include "meshops/edge_list.h"
#include "meshops/normals.h"
#include "meshops/texcoords.h"

void prepareMesh(bool skipEdges, int texProjection) {
  // Derived arrays too small for the counts (their allocation failed, and
  // "Memory fail." was shown): nothing is written past them.
  // A change asked to stop is put back whole: nothing to prepare.
  if (!meshStoreHoldsCounts() || progressStopRequested()) return;
  fitMeshToUnitCube(meshStore.vertexPositions, meshStore.vertexCount);
  computeMeshNormals(200);
  if (progressStopRequested()) return;
  generateTexCoords(texProjection);
  if (!skipEdges) meshStore.edgeCount = buildEdgeList();
}
