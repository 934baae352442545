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

bool clipFacesToArea(const ScreenArea& area) {
  const size_t spareBytes = 20;
  // Sized for every face: the kept ones are known only after the walk.
  const size_t faceBytes = (size_t)meshStore.faceCount * sizeof(Face) + spareBytes;
  Face* faces = static_cast<Face*>(allocateMeshArray(faceBytes));
  if (!faces) return false;
  int32_t kept = 0;
  progressTotal((uint64_t)meshStore.faceCount);
  ProgressCounter counter(65536);
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    if (counter.tick()) {  // asked to stop: every face stays
      kept = meshStore.faceCount;
      break;
    }
    const Face& face = meshStore.faceVertices[f];
    if (inside(area, meshStore.viewVertexPositions[face.a]) && inside(area, meshStore.viewVertexPositions[face.b]) &&
        inside(area, meshStore.viewVertexPositions[face.c]))
      faces[kept++] = face;
  }
  if (kept == meshStore.faceCount) {
    pageFree(faces, faceBytes);
    return false;
  }
  installGeometry(meshStore.vertexPositions, meshStore.vertexPositionsCapacity, faces, faceBytes);
  meshStore.faceCount = kept;
  return true;
}
