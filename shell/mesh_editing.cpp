// Element drags: a press on a handle picks the vertex, face or edge whose id
// lies under the cursor in pickBuffer; while the button is held the frame
// shows the element displaced by the drag; the release, when it lands on a
// handle, carries the displaced view positions back into model space through
// the inverse of the last frame's view matrix. A release anywhere else drops
// the displacement.
#include <cstring>

#include "mesh/mesh_store.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/editing_tools.h"
#include "render/screen.h"

namespace {

enum EditOption { editOff = 0, editVertex = 1, editFace = 2, editEdge = 3 };

// The id under viewport point p, -1 off the viewport.
int32_t pickedId(const int16_t p[2]) {
  if (p[0] < 0 || p[1] < 0 || p[0] >= viewWidth || p[1] >= viewHeight) return -1;
  return pickBuffer[(size_t)p[1] * viewWidth + p[0]];
}

// model[v] = (view[v] - (viewCenter x, y, 0)) times the inverse view matrix.
void writeBack(int32_t v, Vec3* model, const Vec3* view, const float* inverse) {
  // transformPoints reads 16 bytes per vector; the spare record keeps that local.
  Vec3 s[2] = {{view[v].x - (float)viewCenter[0], view[v].y - (float)viewCenter[1], view[v].z}, {0, 0, 0}};
  Vec3 back[2];
  transformPoints(s, back, 1, inverse);
  model[v] = back[0];
}

bool onMesh(const Vec3* modelArray) { return modelArray == vertexPositions; }

}  // namespace

void startElementDrag(const int16_t p[2], Vec3* modelArray, const Vec3*) {
  const int32_t q = pickedId(p);
  if (q == -1) return;
  switch (buttonOption(buttonEditMesh)) {
    case editFace:
      if (!onMesh(modelArray)) return;  // only vertices move in the pipe editor
      draggedFace = q;
      break;
    case editEdge:
      if (!onMesh(modelArray)) return;
      draggedEdge = q + 1;
      break;
    default: draggedVertex = q + 1; break;
  }
  dragStartPoint[0] = dragCurrentPoint[0] = p[0];
  dragStartPoint[1] = dragCurrentPoint[1] = p[1];
}

bool commitElementDrag(const int16_t p[2], Vec3* modelArray, const Vec3* viewArray) {
  if (pickedId(p) == -1) return false;
  alignas(16) float inverse[9];
  invertMatrix3(viewMatrix, inverse);
  switch (buttonOption(buttonEditMesh)) {
    case editFace:
      if (!onMesh(modelArray) || draggedFace < 0 || draggedFace >= faceCount) return false;
      writeBack(faceVertices[draggedFace].a, vertexPositions, viewArray, inverse);
      writeBack(faceVertices[draggedFace].b, vertexPositions, viewArray, inverse);
      writeBack(faceVertices[draggedFace].c, vertexPositions, viewArray, inverse);
      break;
    case editEdge:
      if (!onMesh(modelArray) || draggedEdge < 1 || draggedEdge > edgeCount) return false;
      writeBack(edgeList[draggedEdge - 1].lower, vertexPositions, viewArray, inverse);
      writeBack(edgeList[draggedEdge - 1].higher, vertexPositions, viewArray, inverse);
      break;
    default:
      if (draggedVertex < 1 || (onMesh(modelArray) && draggedVertex > vertexCount)) return false;
      writeBack(draggedVertex - 1, modelArray, viewArray, inverse);
      break;
  }
  return true;
}
