// New position and face arrays first; then the derived arrays are
// re-allocated for the new counts (allocateMeshStore keepGeometry, which
// keeps the old ones when it fails) and only when all are there is the new
// geometry installed in place of the old. A failure puts the old counts back;
// the old mesh and its derived arrays have not been touched.
#include "mesh/recreate_mesh_store.h"

#include "mesh/mesh_store.h"
#include "platform/platform.h"

bool recreateMeshStore(MeshStore& mesh, int32_t vertices, int32_t faces) {
  const size_t positionBytes = vertexPositionsBytes(vertices);
  const size_t faceBytes = faceVerticesBytes(faces);
  Vec3* positions = static_cast<Vec3*>(allocateMeshArray(positionBytes));
  if (!positions) return false;
  Face* triangles = static_cast<Face*>(allocateMeshArray(faceBytes));
  if (!triangles) {
    pageFree(positions, positionBytes);
    return false;
  }
  const int32_t oldVertexCount = mesh.vertexCount, oldFaceCount = mesh.faceCount;
  mesh.vertexCount = vertices;
  mesh.faceCount = faces;
  if (allocateMeshStore(mesh, keepGeometry)) {
    installGeometry(mesh, positions, positionBytes, triangles, faceBytes);
    return true;
  }
  // The store has kept the current mesh's arrays, derived ones included.
  pageFree(positions, positionBytes);
  pageFree(triangles, faceBytes);
  mesh.vertexCount = oldVertexCount;
  mesh.faceCount = oldFaceCount;
  return false;
}
