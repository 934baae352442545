// The derived arrays of a changed mesh, made from its positions and faces.
#include "meshops/prepare_mesh.h"

#include <cstring>

#include "core/progress.h"
#include "meshops/edge_list.h"
#include "meshops/normals.h"
#include "meshops/texcoords.h"

namespace {

// The kept table when the store's table has room for it and its spare
// bytes, else a table made anew.
int32_t restoreEdgeTable(const Edge* kept, int32_t count) {
  const size_t bytes = sizeof(Edge) * (size_t)count;
  if (!kept || bytes + 16 > meshStore.edgeListCapacity) return buildEdgeList();
  if (bytes > 0) std::memcpy(meshStore.edgeList, kept, bytes);
  return count;
}

}  // namespace

void rebuildDerivedArrays(const DerivedArrayOptions& options) {
  computeMeshNormals(200);
  if (options.stopWhenAsked && progressStopRequested()) return;
  generateTexCoords(options.texProjection);
  if (!options.skipEdges) meshStore.edgeCount = restoreEdgeTable(options.keptEdges, options.keptEdgeCount);
}

void prepareMesh(bool skipEdges, int texProjection) {
  // Derived arrays too small for the counts (their allocation failed, and
  // "Memory fail." was shown): nothing is written past them.
  // A change asked to stop is put back whole: nothing to prepare.
  if (!meshStoreHoldsCounts() || progressStopRequested()) return;
  fitMeshToUnitCube(meshStore.vertexPositions, meshStore.vertexCount);
  DerivedArrayOptions options;
  options.texProjection = texProjection;
  options.skipEdges = skipEdges;
  options.stopWhenAsked = true;
  rebuildDerivedArrays(options);
}
