// New position and face arrays first; then the derived arrays are
// re-allocated for the new counts (allocateMeshStore keepGeometry) and only
// when all are there is the new geometry installed in place of the old. A
// failure among the derived arrays puts the old counts back and re-creates
// their derived arrays, rebuilt from the old geometry (normals, texture
// coordinates, edges; no refit, the old mesh is fitted already).
#include "mesh/recreate_mesh_store.h"

#include "mesh/mesh_store.h"
#include "meshops/edge_list.h"
#include "meshops/normals.h"
#include "platform/platform.h"
#include "render/texcoords.h"

bool recreateMeshStore(int32_t vertices, int32_t faces) {
  const size_t positionBytes = vertexPositionsBytes(vertices);
  const size_t faceBytes = faceVerticesBytes(faces);
  Vec3* positions = static_cast<Vec3*>(allocateMeshArray(positionBytes));
  if (!positions) return false;
  Face* triangles = static_cast<Face*>(allocateMeshArray(faceBytes));
  if (!triangles) {
    pageFree(positions, positionBytes);
    return false;
  }
  const int32_t oldVertexCount = vertexCount, oldFaceCount = faceCount;
  vertexCount = vertices;
  faceCount = faces;
  if (allocateMeshStore(keepGeometry)) {
    installGeometry(positions, positionBytes, triangles, faceBytes);
    return true;
  }
  pageFree(positions, positionBytes);
  pageFree(triangles, faceBytes);
  vertexCount = oldVertexCount;
  faceCount = oldFaceCount;
  if (!allocateMeshStore(keepGeometry)) {
    // Not even the old mesh's derived arrays can be had: leave an empty mesh
    // rather than counts that point into absent storage.
    releaseMeshStore(meshStoreWhole);
    vertexCount = faceCount = edgeCount = 0;
    return false;
  }
  computeMeshNormals(200);
  generateTexCoords();
  edgeCount = buildEdgeList();
  return false;
}
