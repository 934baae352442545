// Area clipping: a face stays when each of its three corners, in the last
// frame's view pixel coordinates, lies in the given area (right and
// bottom ends excluded).
#include "meshops/face_removal.h"
#include "mesh/mesh_store.h"
#include "core/progress.h"
#include "platform/platform.h"

namespace {

bool inside(const ScreenArea& area, const Vec3& p) {
  return p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom;
}

}  // namespace

bool clipFacesToArea(MeshStore& mesh, const ScreenArea& area) {
  const size_t spareBytes = 20;
  // Sized for every face: the kept ones are known only after the walk.
  const size_t faceBytes = (size_t)mesh.faceCount * sizeof(Face) + spareBytes;
  Face* faces = static_cast<Face*>(allocateMeshArray(faceBytes));
  if (!faces) return false;
  const Vec3* view = mesh.viewVertexPositions;
  int32_t kept = 0;
  progressTotal((uint64_t)mesh.faceCount);
  ProgressCounter counter(65536);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (counter.tick()) {  // asked to stop: every face stays
      kept = mesh.faceCount;
      break;
    }
    const Face& face = mesh.faceVertices[f];
    if (inside(area, view[face.a]) && inside(area, view[face.b]) && inside(area, view[face.c]))
      faces[kept++] = face;
  }
  if (kept == mesh.faceCount) {
    pageFree(faces, faceBytes);
    return false;
  }
  installGeometry(mesh, mesh.vertexPositions, mesh.vertexPositionsCapacity, faces, faceBytes);
  mesh.faceCount = kept;
  return true;
}
