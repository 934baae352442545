// Start values of the settings the button actions set.
#include "shell/settings.h"

int32_t displacementFactor = 5800;
uint32_t targetColour = 0xFFFFFF;
int32_t pipeSamplesPerSegment = 12;
