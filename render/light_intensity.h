// Shared by the lighting-map builders: one light's colour at an intensity
// held at extended precision, and the per-channel maximum of two texels.
#pragma once

#include <cstdint>

#include "render/lights.h"

// shadeIntensity without rounding t to single precision first.
uint32_t lightIntensityColour(long double t, const LightSource& light);
// Channel by channel (blue, green, red) the larger value; top byte 0.
uint32_t maxPerChannel(uint32_t a, uint32_t b);
