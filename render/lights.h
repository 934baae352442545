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

// The scene's three lights, in the forms the modes read them.
struct Lights {
  LightSource sources[3];             // the classic modes' directional lights
  PhongLight phong[3];                // the per-pixel modes' float lights
  alignas(16) float positions[3][4];  // the point lights (mode 0 uses the first)
};

// The lights of the scene. Set at start-up (startup_images.cpp), by the
// `ran. light` action (randomizeLights) and, the first point light only, by
// the shell's random shadow action; read by the shade and environment map
// builders and by the modes' lighting on every worker.
extern Lights sceneLights;

// Colour of one light at intensity t in [0, 1], as 0x00RRGGBB.
uint32_t shadeIntensity(float t, const LightSource& light);
void buildShadeMap();
void buildEnvMap();
// The `ran. light` action: new lights, then the Phong lights, directions,
// point-light positions, shadeMap and envMap.
void randomizeLights();
