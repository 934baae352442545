// Light tables: the three coloured directional lights of the classic modes,
// the float lights of the per-pixel modes, and the point-light positions.
#pragma once

#include <cstdint>

struct LightSource {
  float direction[3];
  uint16_t weightsA[4];  // blue, green, red, spare
  uint16_t weightsB[4];
  uint16_t weightsC[4];  // the peak colour
  uint16_t shininessFlag;  // 255: exponent 64, otherwise 8
};

struct PhongLight {
  alignas(16) float direction[4];
  alignas(16) float diffuse[4];   // blue, green, red, fourth
  alignas(16) float ambient[4];
  alignas(16) float specular[4];
};

extern LightSource lightSources[3];
extern PhongLight phongLights[3];
alignas(16) extern float lightPositions[3][4];

// Colour of one light at intensity t in [0, 1], as 0x00RRGGBB.
uint32_t shadeIntensity(float t, const LightSource& light);
void buildShadeMap();
void buildEnvMap();
// The `ran. light` action: new lights, then the Phong lights, directions,
// point-light positions, shadeMap and envMap.
void randomizeLights();
