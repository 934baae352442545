// The frame's first overlays: normal lines (of faces or of vertices), then the editable Bezier control net. The control net
// first sets every pickBuffer cell to 0 and shows the control point being
// dragged at its dragged screen position.
#include "mesh/bezier_state.h"
#include "render/advanced/normal_overlays.h"
#include "render/screen.h"

void drawNormalAndControlNetOverlays(const FrameInput& input) {
  const RenderSettings& settings = input.settings;
  if (settings.normalLines == normalLinesFaces) drawFaceNormals(input.mesh);
  if (settings.normalLines == normalLinesVertices) drawVertexNormals(input.mesh);
  if (!settings.controlNet) return;
  if (!bezier.bezierScreenPoints || !bezier.bezierPatchIndices) return;
  fillWords(screen.pickBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0);
  const DragDisplay& drag = settings.drag;
  if (drag.controlPoint < bezier.bezierControlPointCount) {
    bezier.bezierScreenPoints[drag.controlPoint].x += (float)(int16_t)(drag.point[0] - drag.pointStart[0]);
    bezier.bezierScreenPoints[drag.controlPoint].y += (float)(int16_t)(drag.point[1] - drag.pointStart[1]);
  }
  for (int32_t p = 0; p < bezier.bezierPatchCount; ++p) drawControlNet(bezier.bezierPatchIndices + 16 * p);
  drawControlPoints(bezier.bezierPatchIndices, bezier.bezierPatchCount);
}
