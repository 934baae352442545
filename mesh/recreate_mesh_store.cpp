// New position and face arrays first; then the derived arrays are
// re-allocated for the new counts (allocateMeshStore keepGeometry, which
// keeps the old ones when it fails) and only when all are there is the new
// geometry installed in place of the old. A failure puts the old counts back;
// the old mesh and its derived arrays have not been touched.
#include "mesh/recreate_mesh_store.h"

#include "mesh/mesh_store.h"
#include "platform/platform.h"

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
  const int32_t oldVertexCount = meshStore.vertexCount, oldFaceCount = meshStore.faceCount;
  meshStore.vertexCount = vertices;
  meshStore.faceCount = faces;
  if (allocateMeshStore(keepGeometry)) {
    installGeometry(positions, positionBytes, triangles, faceBytes);
    return true;
  }
  // The store has kept the current mesh's arrays, derived ones included.
  pageFree(positions, positionBytes);
  pageFree(triangles, faceBytes);
  meshStore.vertexCount = oldVertexCount;
  meshStore.faceCount = oldFaceCount;
  return false;
}
