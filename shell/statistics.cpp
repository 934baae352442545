// The statistics block under the command panel: edge, face and vertex
// counts, and the collided-edge and chunk counts while those analyses are on.
// When more than half of the collided edges are at unwelded seams (they only
// meet faces with a corner at one of their ends' positions), a note beside
// the count says so and points to the weld.
#include "core/format_decimal.h"
#include "mesh/analysis.h"
#include "mesh/mesh_store.h"
#include "meshops/collided_edges.h"
#include "platform/platform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/panel_images.h"
#include "shell/statistics.h"


namespace {

void drawPair(int x, int labelY, int countY, const char* label, int32_t count) {
  char digits[12];
  drawText(x, labelY, statsBuffer, 400, 140, label);
  formatDecimal((uint32_t)count, digits);
  drawText(x, countY, statsBuffer, 400, 140, digits);
}

}  // namespace

void drawStatistics() {
  fillWords(statsBuffer, 400 * 140, 0);
  drawPair(5, 2, 19, "Unique edges:", edgeCount);
  drawPair(5, 36, 53, "Faces:", faceCount);
  drawPair(5, 70, 87, "Vertices:", vertexCount);
  if (buttonOption(buttonMarkCollided) == 1) {
    drawPair(5, 104, 121, "Collided edges:", collidedEdgeCount);
    if ((int64_t)collidedSeamEdgeCount * 2 > collidedEdgeCount) {
      drawText(200, 104, statsBuffer, 400, 140, "most at unwelded seams:");
      drawText(200, 121, statsBuffer, 400, 140, "weld first (Rm red ver)");
    }
  }
  if (buttonOption(buttonSearchChunks) == 1) drawPair(200, 0, 18, "Separate chunks count:", chunkCount);
  platformShowImage(statsBuffer, 400, viewWidth, 252, 400, 140);
}
