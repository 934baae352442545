// Handles of the `edit mesh.` tool, drawn by the frame loop over the picture
// after pickBuffer has been cleared: one per vertex at its screen position,
// one per face at the mean of its corners, or one per edge at the middle of
// its ends; each with its index as the pick id. A later handle overwrites an
// earlier one at the same pixels, so of two faces with one centroid the later
// face is the one picked.
#include <cmath>

#include "mesh/mesh_store.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/editing_tools.h"
#include "render/pick_buffer.h"
#include "render/screen.h"

namespace {

// Vertex and face handles: drawn when 4 < x < W - 4 and 4 < y < H - 4.
void handleAt(float x, float y, int32_t id) {
  if (!(x > 4.0f && x < (float)(viewWidth - 4) && y > 4.0f && y < (float)(viewHeight - 4))) return;
  paintHandle((int32_t)lrintf(x), (int32_t)lrintf(y), handleYellow, id);
}

}  // namespace

void paintHandle(int32_t x, int32_t y, uint32_t colour, int32_t id) {
  for (int32_t row = y - 3; row <= y + 2; ++row) {
    const size_t base = (size_t)row * viewWidth;
    for (int32_t column = x - 3; column <= x + 2; ++column) {
      frameBuffer[base + column] = colour;
      pickBuffer[base + column] = id;
    }
  }
}

void drawEditHandles() {
  switch (buttonOption(buttonEditMesh)) {
    case 1:
      for (int32_t v = 0; v < vertexCount; ++v) handleAt(viewVertexPositions[v].x, viewVertexPositions[v].y, v);
      break;
    case 2:
      for (int32_t f = 0; f < faceCount; ++f) {
        const Vec3& a = viewVertexPositions[faceVertices[f].a];
        const Vec3& b = viewVertexPositions[faceVertices[f].b];
        const Vec3& c = viewVertexPositions[faceVertices[f].c];
        handleAt((a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, f);
      }
      break;
    case 3:
      for (int32_t e = 0; e < edgeCount; ++e) {
        const Vec3& a = viewVertexPositions[edgeList[e].lower];
        const Vec3& b = viewVertexPositions[edgeList[e].higher];
        drawHandle((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, handleYellow, e);
      }
      break;
    default: break;
  }
}
