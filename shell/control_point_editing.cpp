// Bezier control-point drags. A press over a yellow control-point handle
// picks the point (the colour is tested because the control net leaves 0,
// itself a valid point number, in every other pickBuffer cell). Every move
// re-tessellates the surface with the point taken at its dragged position;
// the release stores the position the last frame showed.
#include "mesh/bezier_state.h"
#include "meshops/bezier_surface.h"
#include "render/transform.h"
#include "core/vecmath.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/editing_tools.h"
#include "shell/panel.h"
#include "render/screen.h"
#include "shell/settings.h"

namespace {

// (view position of the last frame - (viewCenter x, y, 0) + offset) times
// the inverse of the view matrix.
Vec3 backToModel(const Vec3& view, float offsetX, float offsetY) {
  alignas(16) float inverse[9];
  invertMatrix3(viewMatrix, inverse);
  Vec3 s[2] = {{view.x - (float)viewCenter[0] + offsetX, view.y - (float)viewCenter[1] + offsetY, view.z}, {0, 0, 0}};
  Vec3 back[2];
  transformPoints(s, back, 1, inverse);
  return back[0];
}

bool dragTargetExists() {
  return buttonOption(buttonBezierSurface) != 0 && bezierControlPoints && bezierScreenPoints &&
         draggedControlPoint < bezierControlPointCount;
}

}  // namespace

bool pickControlPoint(int16_t x, int16_t y) {
  const int16_t vy = (int16_t)(y - 30);
  if (!pointInRect(x, vy, 0, 0, (int16_t)viewWidth, (int16_t)viewHeight)) return false;
  const size_t cell = (size_t)vy * viewWidth + x;
  if (frameBuffer[cell] != handleYellow) return false;
  // Only a shown control net has control-point handles; a yellow pixel of
  // another tool names no control point.
  const int32_t id = pickBuffer[cell];
  if (buttonOption(buttonBezierSurface) == 0 || !bezierControlPoints || id < 0 || id >= bezierControlPointCount)
    return false;
  draggedControlPoint = (uint16_t)id;
  controlPointDragStart[0] = controlPointDragPoint[0] = x;
  controlPointDragStart[1] = controlPointDragPoint[1] = y;
  controlPointDragActive = true;
  return true;
}

void moveControlPoint(int16_t x, int16_t y) {
  controlPointDragPoint[0] = x;
  controlPointDragPoint[1] = y;
  if (!dragTargetExists()) return;
  const float perPixel = approxReciprocal1(zoom);
  const float dx = (float)(int16_t)(controlPointDragPoint[0] - controlPointDragStart[0]);
  const float dy = (float)(int16_t)(controlPointDragPoint[1] - controlPointDragStart[1]);
  const Vec3 position = backToModel(bezierScreenPoints[draggedControlPoint], dx * perPixel, dy * perPixel);
  retessellateBezierObject(draggedControlPoint, position, texProjectionSetting());
}

void commitControlPoint() {
  if (dragTargetExists())
    bezierControlPoints[draggedControlPoint] = backToModel(bezierScreenPoints[draggedControlPoint], 0.0f, 0.0f);
  controlPointDragActive = false;
  controlPointDragStart[0] = controlPointDragStart[1] = 0;
  controlPointDragPoint[0] = controlPointDragPoint[1] = 0;
}
