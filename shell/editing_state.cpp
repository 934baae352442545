#include "shell/editing_state.h"

int32_t draggedVertex = -1;
int32_t draggedFace = -1;
int32_t draggedEdge = -1;
int16_t dragStartPoint[2] = {0, 0};
int16_t dragCurrentPoint[2] = {0, 0};

bool controlPointDragActive = false;
uint16_t draggedControlPoint = 0;
int16_t controlPointDragStart[2] = {0, 0};
int16_t controlPointDragPoint[2] = {0, 0};

int32_t draggedCorner = 0;

int16_t placementOffsetXY[2] = {200, 200};
int16_t placementOffsetZ = 200;
int16_t placementScale = 200;
int16_t placementRotation[2] = {400, -10};
const int16_t placementOrigin[3] = {200, 200, 200};
int32_t draggedMarker = 0;

void resetEditingState() {
  draggedVertex = draggedFace = draggedEdge = -1;
  dragStartPoint[0] = dragStartPoint[1] = 0;
  dragCurrentPoint[0] = dragCurrentPoint[1] = 0;
  controlPointDragActive = false;
  draggedControlPoint = 0;
  controlPointDragStart[0] = controlPointDragStart[1] = 0;
  controlPointDragPoint[0] = controlPointDragPoint[1] = 0;
  draggedCorner = 0;
  placementOffsetXY[0] = placementOffsetXY[1] = 200;
  placementOffsetZ = 200;
  placementScale = 200;
  placementRotation[0] = 400;
  placementRotation[1] = -10;
  draggedMarker = 0;
}
