// The frame's first overlays: normal lines by `Draw norm.` ("tri." faces,
// "vert" vertices), then the editable Bezier control net. The control net
// first sets every pickBuffer cell to 0 and shows the control point being
// dragged at its dragged screen position.
#include "mesh/bezier_state.h"
#include "render/advanced/normal_overlays.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/screen.h"

void drawNormalAndControlNetOverlays() {
  const int normals = buttonOption(buttonDrawNormals);
  if (normals == 1) drawFaceNormals();
  if (normals == 2) drawVertexNormals();
  if (buttonOption(buttonBezierSurface) == 0 || buttonOption(buttonBezierEdit) != 0) return;
  if (!bezierScreenPoints || !bezierPatchIndices) return;
  fillWords(pickBuffer, (size_t)viewWidth * viewHeight, 0);
  if (draggedControlPoint < bezierControlPointCount) {
    bezierScreenPoints[draggedControlPoint].x += (float)(int16_t)(controlPointDragPoint[0] - controlPointDragStart[0]);
    bezierScreenPoints[draggedControlPoint].y += (float)(int16_t)(controlPointDragPoint[1] - controlPointDragStart[1]);
  }
  for (int32_t p = 0; p < bezierPatchCount; ++p) drawControlNet(bezierPatchIndices + 16 * p);
  drawControlPoints(bezierPatchIndices, bezierPatchCount);
}
