// The lighting of textured see-through fragments shared by modes 18, 19 and
// the shading pass of mode 20: per light max(0, d) * diffuse + spec + ambient
// with spec = d^16 * specular (from the unclamped d) where the batch marks
// the fragment as front; the per-channel maximum of 0 and the three lights,
// limited to 255, times the bilinear texel, times the fragment's weight,
// limited to 65535, rounded, divided by 256 and added to the row's pixels
// with per-byte saturation. (Mode 18's weight is 1, which changes nothing.)
#pragma once

#include <cstdint>

#include "render/advanced/phong_batch.h"

void lightTexturedGlassBatch(PixelBatch& b, const BatchLights& l, uint32_t* row);
