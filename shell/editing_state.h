// State of the viewport editing tools: the element being dragged and its
// drag points, the Bezier control-point drag, the target-area corner drag,
// the placement markers that place the merged mesh, and the window
// procedure's rotation and right-button drags.
#pragma once

#include <cstdint>

#include "render/pick_buffer.h"  // handleYellow

// The window procedure's own mouse drags: the custom rotation, which turns
// the object by cursor travel, and the right-button drag.
struct WindowDrags {
  // Where a rotation drag began; x = 0 means no drag.
  int16_t rotateDragAnchor[2] = {0, 0};
  // The drag's cursor offset shifted right by 2 as 16-bit values; its low 8
  // bits are the custom rotation's angles (x part to angleX, y part to angleY).
  int16_t rotateDragVector[2] = {0, 0};
  bool rightDragActive = false;
  int16_t rightDragLast[2] = {0, 0};  // cursor at the last right-button step
};

struct EditingState {
  // Element drag: draggedVertex and draggedEdge hold 1 + the index,
  // draggedFace the face index itself; -1 = none. At most one is set at a time.
  int32_t draggedVertex = -1;
  int32_t draggedFace = -1;
  int32_t draggedEdge = -1;
  int16_t dragStartPoint[2] = {0, 0};    // viewport point of the press
  int16_t dragCurrentPoint[2] = {0, 0};  // viewport point of the last move, clamped

  // Bezier control-point drag; the two points are client cursor positions.
  bool controlPointDragActive = false;
  uint16_t draggedControlPoint = 0;
  int16_t controlPointDragStart[2] = {0, 0};
  int16_t controlPointDragPoint[2] = {0, 0};

  // Target-area corner being dragged: 0 none, 1 = targetCornerB, 2 = targetCornerA.
  int32_t draggedCorner = 0;

  // Placement editor: the four markers as canvas values, and the marker
  // being dragged (0 none, 1 .. 4).
  int16_t placementOffsetXY[2] = {200, 200};  // marker 1, rest (200, 200)
  int16_t placementOffsetZ = 200;             // marker 2, rest 200
  int16_t placementScale = 200;               // marker 3, rest 200
  int16_t placementRotation[2] = {400, -10};  // marker 4, start (400, -10)
  int32_t draggedMarker = 0;

  // Written by the window procedure; the frame loop reads the rotation.
  WindowDrags windowDrags;
};

// The editing tools' state. Written by the shell's editing tools and the
// placement editor; turned into the frame's DragDisplay and MergedPlacement
// by currentRenderSettings.
extern EditingState editing;

// (200, 200, 200): rest of marker 1 x, y and marker 2.
extern const int16_t placementOrigin[3];

// Every value above back to its start.
void resetEditingState();
