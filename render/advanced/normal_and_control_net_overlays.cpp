// The frame's first overlays: normal lines (of faces or of vertices), then the editable Bezier control net. The control net
// first sets every pickBuffer cell to 0 and shows the control point being
// dragged at its dragged screen position.
#include "mesh/bezier_state.h"
#include "render/advanced/normal_overlays.h"
#include "render/render_settings.h"
#include "render/screen.h"

void drawNormalAndControlNetOverlays() {
  const RenderSettings& settings = frameSettings;
  if (settings.normalLines == normalLinesFaces) drawFaceNormals();
  if (settings.normalLines == normalLinesVertices) drawVertexNormals();
  if (!settings.controlNet) return;
  if (!bezierScreenPoints || !bezierPatchIndices) return;
  fillWords(pickBuffer, (size_t)viewWidth * viewHeight, 0);
  const DragDisplay& drag = settings.drag;
  if (drag.controlPoint < bezierControlPointCount) {
    bezierScreenPoints[drag.controlPoint].x += (float)(int16_t)(drag.point[0] - drag.pointStart[0]);
    bezierScreenPoints[drag.controlPoint].y += (float)(int16_t)(drag.point[1] - drag.pointStart[1]);
  }
  for (int32_t p = 0; p < bezierPatchCount; ++p) drawControlNet(bezierPatchIndices + 16 * p);
  drawControlPoints(bezierPatchIndices, bezierPatchCount);
}
