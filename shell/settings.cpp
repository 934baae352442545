// Start values of the settings the button actions set.
#include "shell/settings.h"

#include "render/screen.h"
#include "render/transform.h"
#include "shell/editing_state.h"

ActionSettings actionSettings;

ScreenArea targetAreaSetting() { return areaBetween(screen.targetCornerA, screen.targetCornerB); }

TriangulateOptions triangulateSetting() {
  TriangulateOptions options;
  options.viewMatrix = viewTransform.viewMatrix;
  options.area = targetAreaSetting();
  options.centreX = (float)screen.viewCenter[0];
  options.centreY = (float)screen.viewCenter[1];
  options.nearSideOnly = buttonOption(buttonTriangulateScope) == scopeFacing;
  return options;
}

DisplacementOptions displacementSetting() {
  DisplacementOptions options;
  options.texture = screen.texture;
  options.factor = actionSettings.displacementFactor;
  options.skippedColour = actionSettings.targetColour;
  options.facingOnly = buttonOption(buttonTriangulateScope) == scopeFacing;
  return options;
}

RenderSettings currentRenderSettings() {
  RenderSettings s;
  s.mode = renderMode();
  s.culling = buttonOption(buttonCulling) == onOffOn;
  s.motionBlur = buttonOption(buttonMotionBlur) != onOffOff;
  s.bezierObject = buttonOption(buttonBezierSurface) != bezierOff;
  s.controlNet = s.bezierObject && buttonOption(buttonBezierEdit) == onOffOn;
  s.normalLines = buttonOption(buttonDrawNormals);
  s.collidedEdges = buttonOption(buttonMarkCollided) == offOnOn;
  s.chunkMarkers = buttonOption(buttonSearchChunks) == offOnOn;
  s.targetArea = buttonOption(buttonSetTargetArea) == onOffOn;
  s.drag.vertex = editing.draggedVertex;
  s.drag.face = editing.draggedFace;
  s.drag.edge = editing.draggedEdge;
  for (int i = 0; i < 2; ++i) {
    s.drag.start[i] = editing.dragStartPoint[i];
    s.drag.current[i] = editing.dragCurrentPoint[i];
    s.drag.pointStart[i] = editing.controlPointDragStart[i];
    s.drag.point[i] = editing.controlPointDragPoint[i];
    s.placement.offsetXY[i] = editing.placementOffsetXY[i];
    s.placement.rotation[i] = editing.placementRotation[i];
  }
  s.drag.controlPoint = editing.draggedControlPoint;
  s.placement.offsetZ = editing.placementOffsetZ;
  s.placement.scale = editing.placementScale;
  return s;
}
