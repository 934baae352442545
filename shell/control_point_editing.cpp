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
  invertMatrix3(viewTransform.viewMatrix, inverse);
  Vec3 s[2] = {{view.x - (float)screen.viewCenter[0] + offsetX, view.y - (float)screen.viewCenter[1] + offsetY, view.z}, {0, 0, 0}};
  Vec3 back[2];
  transformPoints(s, back, 1, inverse);
  return back[0];
}

bool dragTargetExists() {
  return buttonOption(buttonBezierSurface) != bezierOff && bezier.bezierControlPoints && bezier.bezierScreenPoints &&
         editing.draggedControlPoint < bezier.bezierControlPointCount;
}

}  // namespace

bool pickControlPoint(int16_t x, int16_t y) {
  const int16_t vy = (int16_t)(y - 30);
  if (!pointInRect(x, vy, 0, 0, (int16_t)screen.viewWidth, (int16_t)screen.viewHeight)) return false;
  const size_t cell = (size_t)vy * screen.viewWidth + x;
  if (screen.frameBuffer[cell] != handleYellow) return false;
  // Only a shown control net has control-point handles; a yellow pixel of
  // another tool names no control point.
  const int32_t id = screen.pickBuffer[cell];
  if (buttonOption(buttonBezierSurface) == bezierOff || !bezier.bezierControlPoints || id < 0 || id >= bezier.bezierControlPointCount)
    return false;
  editing.draggedControlPoint = (uint16_t)id;
  editing.controlPointDragStart[0] = editing.controlPointDragPoint[0] = x;
  editing.controlPointDragStart[1] = editing.controlPointDragPoint[1] = y;
  editing.controlPointDragActive = true;
  return true;
}

void moveControlPoint(int16_t x, int16_t y) {
  editing.controlPointDragPoint[0] = x;
  editing.controlPointDragPoint[1] = y;
  if (!dragTargetExists()) return;
  const float perPixel = approxReciprocal1(viewTransform.zoom);
  const float dx = (float)(int16_t)(editing.controlPointDragPoint[0] - editing.controlPointDragStart[0]);
  const float dy = (float)(int16_t)(editing.controlPointDragPoint[1] - editing.controlPointDragStart[1]);
  const Vec3 position = backToModel(bezier.bezierScreenPoints[editing.draggedControlPoint], dx * perPixel, dy * perPixel);
  retessellateBezierObject(meshStore, bezier, editing.draggedControlPoint, position, texProjectionSetting());
}

void commitControlPoint() {
  if (dragTargetExists())
    bezier.bezierControlPoints[editing.draggedControlPoint] = backToModel(bezier.bezierScreenPoints[editing.draggedControlPoint], 0.0f, 0.0f);
  editing.controlPointDragActive = false;
  editing.controlPointDragStart[0] = editing.controlPointDragStart[1] = 0;
  editing.controlPointDragPoint[0] = editing.controlPointDragPoint[1] = 0;
}
