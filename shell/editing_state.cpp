#include "shell/editing_state.h"

int32_t draggedVertex = -1;
int32_t draggedFace = -1;
int32_t draggedEdge = -1;
int16_t dragStartPoint[2] = {0, 0};
int16_t dragCurrentPoint[2] = {0, 0};

int16_t placementOffsetXY[2] = {200, 200};
int16_t placementOffsetZ = 200;
int16_t placementScale = 200;
int16_t placementRotation[2] = {400, -10};
