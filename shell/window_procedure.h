// The window procedure and the actions of the command panel.
#pragma once

#include <cstdint>

// The window procedure: serves one window message.
intptr_t windowProcedure(uint32_t message, uint32_t first, uint32_t second);
// Runs the action of the button in buttonPanel.activeCommand.
void runButtonAction();
// Switches the chunk and collided-edge results off and releases them.
void releaseAnalysisData();

// The `rand. shd.` action: a new ground-light position and shadow direction.
void randomizeShadowLight();
