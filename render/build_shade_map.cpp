// shadeMap: the lit colour of a surface facing in each direction.
//
// Texel (row j, column i) stands for the normal n = (x, y, z) with
// x = (i - 256) / 256, y = (j - 256) / 256 and z = -sqrt|x^2 + y^2 - 1|, which
// faces the viewer. Each light adds its shadeIntensity at t = n . direction
// when 0 < t < 1 (both strict); lights combine by the per-channel maximum.
// All of it at extended precision; the top byte stays 0.
#include <cmath>

#include "render/light_intensity.h"
#include "render/lights.h"
#include "render/screen.h"

void buildShadeMap() {
  uint32_t* texel = screen.shadeMap;
  for (int j = 0; j < 512; ++j) {
    long double ny = (long double)(j - 256) / 256.0L;
    for (int i = 0; i < 512; ++i) {
      long double nx = (long double)(i - 256) / 256.0L;
      long double nz = -sqrtl(fabsl(nx * nx + ny * ny - 1.0L));
      uint32_t colour = 0;
      for (const LightSource& light : sceneLights.sources) {
        long double t = nx * light.direction[0] + ny * light.direction[1] + nz * light.direction[2];
        if (t > 0.0L && t < 1.0L) colour = maxPerChannel(colour, lightIntensityColour(t, light));
      }
      *texel++ = colour;
    }
  }
}
