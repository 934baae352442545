// envMap: the light sources as soft round spots, the reflected environment.
//
// For texel (row j, column i) and each light, u = (i - 256) - 256 dx and
// v = (j - 256) - 256 dy are rounded to the nearest integer (ties to even);
// within |u|, |v| <= 256 the light adds shadeIntensity at
// t = (256 - sqrt(u^2 + v^2)) * 1.05 / 256 limited to [0, 1], so t = 1 within
// about 12 texels of the spot's centre and 0 from 256 texels out. Lights
// combine by the per-channel maximum; the top byte is 0xFF. Extended precision.
#include <cmath>

#include "render/light_intensity.h"
#include "render/lights.h"
#include "render/screen.h"

void buildEnvMap() {
  uint32_t* texel = screen.envMap;
  for (int j = 0; j < 512; ++j) {
    for (int i = 0; i < 512; ++i) {
      uint32_t colour = 0;
      for (const LightSource& light : sceneLights.sources) {
        long long u = llrintl((long double)(i - 256) - 256.0L * light.direction[0]);
        long long v = llrintl((long double)(j - 256) - 256.0L * light.direction[1]);
        if (u < -256 || u > 256 || v < -256 || v > 256) continue;
        long double r = sqrtl((long double)(u * u + v * v));
        long double t = (256.0L - r) * (long double)1.05 / 256.0L;
        if (t < 0.0L) t = 0.0L;
        if (t > 1.0L) t = 1.0L;
        colour = maxPerChannel(colour, lightIntensityColour(t, light));
      }
      *texel++ = colour | 0xFF000000u;
    }
  }
}
