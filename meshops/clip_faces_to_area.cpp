// Area clipping: a face stays when each of its three corners, in the last
// frame's view pixel coordinates, lies in the target area, x from the
// smaller to the larger corner x (right end excluded) and y likewise.
#include "meshops/face_removal.h"
#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "shell/screen.h"

namespace {

struct Area {
  float left, right, top, bottom;
};

bool inside(const Area& area, const Vec3& p) {
  return p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom;
}

}  // namespace

bool clipFacesToArea() {
  Area area;
  area.left = targetCornerA[0] < targetCornerB[0] ? targetCornerA[0] : targetCornerB[0];
  area.right = targetCornerA[0] < targetCornerB[0] ? targetCornerB[0] : targetCornerA[0];
  area.top = targetCornerA[1] < targetCornerB[1] ? targetCornerA[1] : targetCornerB[1];
  area.bottom = targetCornerA[1] < targetCornerB[1] ? targetCornerB[1] : targetCornerA[1];
  const size_t spareBytes = 20;
  // Sized for every face: the kept ones are known only after the walk.
  const size_t faceBytes = (size_t)faceCount * sizeof(Face) + spareBytes;
  Face* faces = static_cast<Face*>(allocateMeshArray(faceBytes));
  if (!faces) return false;
  int32_t kept = 0;
  for (int32_t f = 0; f < faceCount; ++f) {
    const Face& face = faceVertices[f];
    if (inside(area, viewVertexPositions[face.a]) && inside(area, viewVertexPositions[face.b]) &&
        inside(area, viewVertexPositions[face.c]))
      faces[kept++] = face;
  }
  if (kept == faceCount) {
    pageFree(faces, faceBytes);
    return false;
  }
  installGeometry(vertexPositions, vertexPositionsCapacity, faces, faceBytes);
  faceCount = kept;
  return true;
}
