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
int32_t restoreEdgeTable(MeshStore& mesh, const Edge* kept, int32_t count) {
  const size_t bytes = sizeof(Edge) * (size_t)count;
  if (!kept || bytes + 16 > mesh.edgeListCapacity) return buildEdgeList(mesh);
  if (bytes > 0) std::memcpy(mesh.edgeList, kept, bytes);
  return count;
}

}  // namespace

void rebuildDerivedArrays(MeshStore& mesh, const DerivedArrayOptions& options) {
  computeMeshNormals(mesh, 200);
  if (options.stopWhenAsked && progressStopRequested()) return;
  generateTexCoords(mesh, options.texProjection);
  if (!options.skipEdges) mesh.edgeCount = restoreEdgeTable(mesh, options.keptEdges, options.keptEdgeCount);
}

void prepareMesh(MeshStore& mesh, bool skipEdges, int texProjection) {
  // Derived arrays too small for the counts (their allocation failed, and
  // "Memory fail." was shown): nothing is written past them.
  // A change asked to stop is put back whole: nothing to prepare.
  if (!meshStoreHoldsCounts(mesh) || progressStopRequested()) return;
  fitMeshToUnitCube(mesh.vertexPositions, mesh.vertexCount);
  DerivedArrayOptions options;
  options.texProjection = texProjection;
  options.skipEdges = skipEdges;
  options.stopWhenAsked = true;
  rebuildDerivedArrays(mesh, options);
}
