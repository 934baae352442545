// Raster dispatch: works out the calling worker's region and hands every
// face, edge or vertex to the current render mode's rasterizer.
#include "render/raster_dispatch.h"

#include <cmath>

#include "mesh/mesh_store.h"
#include "shell/buttons.h"
#include "shell/screen.h"

namespace {

// Nodes: every vertex inside the viewport becomes a white pixel.
void drawNodes() {
  const int w = viewWidth, h = viewHeight;
  for (int32_t i = 0; i < vertexCount; ++i) {
    int16_t x = (int16_t)lrintf(viewVertexPositions[i].x);
    int16_t y = (int16_t)lrintf(viewVertexPositions[i].y);
    if (x >= 0 && x < w && y >= 0 && y < h) frameBuffer[y * w + x] = 0x00FFFFFF;
  }
}

}  // namespace

void rasterizeRegion(int workerIndex) {
  if (renderMode() == 14) drawNodes();
}
