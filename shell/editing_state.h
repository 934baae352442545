// State of the viewport editing tools: the element being dragged and its
// drag points, the Bezier control-point drag, the target-area corner drag,
// and the placement markers that place the merged mesh.
#pragma once

#include <cstdint>

#include "render/pick_buffer.h"  // handleYellow

// Element drag: draggedVertex and draggedEdge hold 1 + the index, draggedFace
// the face index itself; -1 = none. At most one is set at a time.
extern int32_t draggedVertex;
extern int32_t draggedFace;
extern int32_t draggedEdge;
extern int16_t dragStartPoint[2];    // viewport point of the press
extern int16_t dragCurrentPoint[2];  // viewport point of the last move, clamped

// Bezier control-point drag; the two points are client cursor positions.
extern bool controlPointDragActive;
extern uint16_t draggedControlPoint;
extern int16_t controlPointDragStart[2];
extern int16_t controlPointDragPoint[2];

// Target-area corner being dragged: 0 none, 1 = targetCornerB, 2 = targetCornerA.
extern int32_t draggedCorner;

// Placement editor: the four markers as canvas values, and the marker being
// dragged (0 none, 1 .. 4).
extern int16_t placementOffsetXY[2];  // marker 1, rest (200, 200)
extern int16_t placementOffsetZ;      // marker 2, rest 200
extern int16_t placementScale;        // marker 3, rest 200
extern int16_t placementRotation[2];  // marker 4, start (400, -10)
extern const int16_t placementOrigin[3];  // (200, 200, 200): rest of marker 1 x, y and marker 2
extern int32_t draggedMarker;

// Every value above back to its start.
void resetEditingState();
