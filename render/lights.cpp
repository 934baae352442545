// The light tables and the colour of one light at a given intensity.
//
// shadeIntensity works at extended precision (long double): the power q of t
// is formed by repeated squaring (three squarings for t^8, six for t^64), the
// channel value (C q + A t + B) C / (A + B + C) is rounded to the nearest
// integer, ties to even. The map builders call the extended-precision form
// directly so that t never passes through single precision.
#include "render/lights.h"

#include <cmath>

#include "render/light_intensity.h"

Lights sceneLights = {
    // sources
    {
        {{0.0f, 0.0f, -1.0f}, {51, 71, 11, 0}, {15, 99, 17, 0}, {255, 255, 5, 0}, 5},
        {{-0.5f, -0.5f, -1.0f}, {1, 255, 1, 0}, {1, 1, 1, 0}, {255, 255, 255, 0}, 5},
        {{0.5f, 0.5f, -1.0f}, {13, 1, 1, 0}, {70, 30, 70, 0}, {25, 255, 255, 0}, 5},
    },
    // phong
    {
        {{0.0f, 0.0f, -1.0f, 0.0f}, {50, 49, 44, 0}, {30, 41, 30, 0}, {255, 255, 5, 1}},
        {{-0.5f, -0.5f, -1.0f, 0.0f}, {32, 27, 17, 0}, {1, 1, 1, 0}, {255, 255, 255, 0}},
        {{0.5f, 0.5f, -1.0f, 0.0f}, {13, 1, 1, 0}, {7, 3, 7, 0}, {25, 255, 255, 0}},
    },
    // positions
    {{500, 500, -2000, 0}, {-115, -115, -115, 0}, {2000, 2000, -115, 0}},
};

uint32_t lightIntensityColour(long double t, const LightSource& light) {
  long double q = t * t;  // t^2
  q = q * q;              // t^4
  q = q * q;              // t^8
  if (light.shininessFlag == 255) {
    q = q * q;  // t^16
    q = q * q;  // t^32
    q = q * q;  // t^64
  }
  uint32_t texel = 0;
  for (int c = 0; c < 3; ++c) {
    long double a = light.weightsA[c], b = light.weightsB[c], peak = light.weightsC[c];
    long double value = (peak * q + a * t + b) * peak / (a + b + peak);
    texel |= ((uint32_t)llrintl(value) & 0xFF) << (8 * c);
  }
  return texel;
}

uint32_t shadeIntensity(float t, const LightSource& light) { return lightIntensityColour((long double)t, light); }

uint32_t maxPerChannel(uint32_t a, uint32_t b) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    result |= (ca > cb ? ca : cb) << shift;
  }
  return result;
}
