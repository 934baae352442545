// State of the window procedure's own mouse drags: the custom rotation,
// which turns the object by cursor travel, and the right-button drag.
#pragma once

#include <cstdint>

struct WindowDrags {
  // Where a rotation drag began; x = 0 means no drag.
  int16_t rotateDragAnchor[2] = {0, 0};
  // The drag's cursor offset shifted right by 2 as 16-bit values; its low 8
  // bits are the custom rotation's angles (x part to angleX, y part to angleY).
  int16_t rotateDragVector[2] = {0, 0};
  bool rightDragActive = false;
  int16_t rightDragLast[2] = {0, 0};  // cursor at the last right-button step
};

// Written by the window procedure; the frame loop reads the rotation.
extern WindowDrags windowDrags;

// The window procedure: serves one window message.
intptr_t windowProcedure(uint32_t message, uint32_t first, uint32_t second);
// Runs the action of the button in activeCommand.
void runButtonAction();
// Switches the chunk and collided-edge results off and releases them.
void releaseAnalysisData();

// The `rand. shd.` action: a new ground-light position and shadow direction.
void randomizeShadowLight();
