// The `ran. light` action: three new coloured lights from nextRandom, the
// per-pixel light table and point-light positions derived from them, and the
// two lighting maps rebuilt.
//
// Draw order per light: direction x, y, z; the four words of weightsC; then
// weightsA blue, green, red (each below its C); then weightsB (each below its
// A). shininessFlag and the spare words of A and B are kept.
#include <cmath>

#include "core/random.h"
#include "render/lights.h"
#include "render/transform.h"
#include "render/screen.h"

namespace {

void drawLight(LightSource& light) {
  light.direction[0] = (float)(nextRandom(0, 800) - 400) / 400.0f;
  light.direction[1] = (float)(nextRandom(0, 800) - 400) / 400.0f;
  light.direction[2] = -((float)nextRandom(0, 1000) / 500.0f);
  for (int c = 0; c < 4; ++c) light.weightsC[c] = (uint16_t)nextRandom(220, 255);
  for (int c = 0; c < 3; ++c) light.weightsA[c] = (uint16_t)nextRandom(100, (int16_t)light.weightsC[c]);
  for (int c = 0; c < 3; ++c) light.weightsB[c] = (uint16_t)nextRandom(1, (int16_t)light.weightsA[c]);
}

void derivePhongLight(const LightSource& light, PhongLight& phong) {
  phong.direction[0] = light.direction[0];
  phong.direction[1] = light.direction[1];
  phong.direction[2] = -std::fabs(light.direction[2]);  // sign bit set
  phong.direction[3] = 0.0f;
  normalizeVec4(phong.direction);
  for (int c = 0; c < 3; ++c) {
    phong.diffuse[c] = (float)(light.weightsA[c] >> 1);
    phong.ambient[c] = (float)(light.weightsB[c] >> 1);
    phong.specular[c] = (float)light.weightsC[c];
  }
  phong.diffuse[3] = phong.ambient[3] = phong.specular[3] = 0.0f;
}

}  // namespace

void randomizeLights() {
  for (LightSource& light : sceneLights.sources) drawLight(light);
  for (int k = 0; k < 3; ++k) derivePhongLight(sceneLights.sources[k], sceneLights.phong[k]);
  for (LightSource& light : sceneLights.sources) {
    Vec3 d{light.direction[0], light.direction[1], light.direction[2]};
    normalizeVec3(d);
    light.direction[0] = d.x;
    light.direction[1] = d.y;
    light.direction[2] = d.z;
  }
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) sceneLights.positions[k][c] = -1000.0f * sceneLights.phong[k].direction[c] - 1500.0f;
  buildShadeMap();
  buildEnvMap();
}
