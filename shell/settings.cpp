// Start values of the settings the button actions set.
#include "shell/settings.h"

#include "render/screen.h"
#include "render/transform.h"
#include "shell/editing_state.h"

// Holds the start values of three settings and fills option records from them, the buttons'
// current options, the view and the editing state. Each call builds a new record, so a later
// button change shows only in a record made after it. The triangulation and the displacement read
// the same scope button, so one choice governs both.
int32_t displacementFactor = 5800;
uint32_t targetColour = 0xFFFFFF;
int32_t pipeSamplesPerSegment = 12;

ScreenArea targetAreaSetting() { return areaBetween(targetCornerA, targetCornerB); }

TriangulateOptions triangulateSetting() {
  TriangulateOptions options;
  options.viewMatrix = viewMatrix;
  options.area = targetAreaSetting();
  options.centreX = (float)viewCenter[0];
  options.centreY = (float)viewCenter[1];
  options.nearSideOnly = buttonOption(buttonTriangulateScope) == 1;  // "posi"
  return options;
}

DisplacementOptions displacementSetting() {
  DisplacementOptions options;
  options.texture = texture;
  options.factor = displacementFactor;
  options.skippedColour = targetColour;
  options.facingOnly = buttonOption(buttonTriangulateScope) == 1;  // "posi"
  return options;
}

RenderSettings currentRenderSettings() {
  RenderSettings s;
  s.mode = renderMode();
  s.culling = buttonOption(buttonCulling) == 0;        // "on"
  // Tested against the single "off" option, so any other option leaves the blur on.
  s.motionBlur = buttonOption(buttonMotionBlur) != 1;  // not "off"
  s.bezierObject = buttonOption(buttonBezierSurface) != 0;
  // The edit button counts only while a Bezier object is shown: with bezierObject false the net
  // stays off even at option 0.
  s.controlNet = s.bezierObject && buttonOption(buttonBezierEdit) == 0;  // `b.der.edit` "on"
  // The option number itself is assigned here, not a comparison with one option.
  s.normalLines = buttonOption(buttonDrawNormals);
  s.collidedEdges = buttonOption(buttonMarkCollided) == 1;  // "on"
  s.chunkMarkers = buttonOption(buttonSearchChunks) == 1;   // "on"
  s.targetArea = buttonOption(buttonSetTargetArea) == 0;    // `set t.area` lists "on" first
  s.drag.vertex = draggedVertex;
  s.drag.face = draggedFace;
  s.drag.edge = draggedEdge;
  // Both components of each pair are copied together; the single-valued offsetZ and scale follow
  // after the loop.
  for (int i = 0; i < 2; ++i) {
    s.drag.start[i] = dragStartPoint[i];
    s.drag.current[i] = dragCurrentPoint[i];
    s.drag.pointStart[i] = controlPointDragStart[i];
    s.drag.point[i] = controlPointDragPoint[i];
    s.placement.offsetXY[i] = placementOffsetXY[i];
    s.placement.rotation[i] = placementRotation[i];
  }
  s.drag.controlPoint = draggedControlPoint;
  s.placement.offsetZ = placementOffsetZ;
  s.placement.scale = placementScale;
  return s;
}
