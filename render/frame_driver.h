// One complete picture of the mesh in frameBuffer.
#pragma once

void renderFrame();
// Fades frameBuffer instead of clearing it (motion blur).
void motionBlur();
