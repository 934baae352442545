// One complete picture of the mesh in frameBuffer.
#pragma once

#include "render/render_settings.h"

void renderFrame(const RenderSettings& settings);
// Fades frameBuffer instead of clearing it (motion blur).
void motionBlur();
