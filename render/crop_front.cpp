// Front cropping: the visibility test of the inside-face removal with the
// 27 views z, y, x in {-17, -1, 15} (steps of pi/128) of the last frame's
// view positions, refitted to the unit cube in place first, so that only
// what is seen from about the current view direction remains.
#include "render/crop_front.h"

#include "render/visibility_pass.h"
#include "core/progress.h"

bool cropFront(MeshStore& mesh, int32_t workers) {
  announceProgress("Remove inside faces ..");
  fitMeshToUnitCube(mesh.viewVertexPositions, mesh.vertexCount);
  static const int32_t angles[3] = {-17, -1, 15};
  ViewAngles views[27];
  int32_t n = 0;
  for (int32_t z : angles)
    for (int32_t y : angles)
      for (int32_t x : angles) views[n++] = {z, y, x};
  const bool replaced = keepVisibleFaces(mesh, mesh.viewVertexPositions, views, n, 1024, workers);
  clearProgress();
  return replaced;
}
