// Inside-face removal: the faces that are never seen (render/visibility_pass.h)
// in any of the views z = 64w, 64w + 32, 64w + 64 (w = 0..3) by
// y = 0, 32, .. 256 by x = 0, 32, .. 256 of the fitted model positions are
// dropped; what is enclosed by the rest of the mesh, or hidden in every
// direction, goes.
#include "render/remove_inside_faces.h"

#include "render/visibility_pass.h"
#include "core/progress.h"

bool removeInsideFaces(MeshStore& mesh, int32_t workers) {
  announceProgress("Remove inside faces ..");
  ViewAngles views[4 * 3 * 9 * 9];
  int32_t n = 0;
  for (int32_t w = 0; w < 4; ++w)
    for (int32_t z = 0; z < 3; ++z)
      for (int32_t y = 0; y <= 256; y += 32)
        for (int32_t x = 0; x <= 256; x += 32) views[n++] = {64 * w + 32 * z, y, x};
  const bool replaced = keepVisibleFaces(mesh, mesh.vertexPositions, views, n, 1024, workers);
  clearProgress();
  return replaced;
}
