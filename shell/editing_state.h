// State of the viewport editing tools that the frame reads: the element being
// dragged and the drag points, and the merged mesh's placement markers.
#pragma once

#include <cstdint>

extern int32_t draggedVertex;  // -1 when none
extern int32_t draggedFace;
extern int32_t draggedEdge;
extern int16_t dragStartPoint[2];
extern int16_t dragCurrentPoint[2];

extern int16_t placementOffsetXY[2];  // rest (200, 200)
extern int16_t placementOffsetZ;      // rest 200
extern int16_t placementScale;        // rest 200
extern int16_t placementRotation[2];  // start (400, -10)
