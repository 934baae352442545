// What each of the 23 render modes needs from the frame driver: the depth
// buffer's format, the picture's clear value, where it is rasterized, and
// the stages it adds to the frame.
#pragma once

#include <cstdint>

constexpr int renderModeCount = 23;

enum class DepthFormat : uint8_t {
  fixed,       // one 16.16 fixed-point cell per pixel
  float1,      // one float per pixel
  float4,      // four floats per pixel (weighted transparency)
  float1Aux,   // one float per pixel, and the second float buffer too
};

enum class Rasterization : uint8_t {
  twoBands,       // two workers, upper and lower band
  lineBands,      // two workers, upper and lower band, each drawing every
                  // edge's (mode 14: vertex's) pixels in its rows, in order
  fourQuadrants,  // four workers, one quadrant each
  byPeeling,      // depth peeling draws the picture itself
};

struct RenderModeTraits {
  DepthFormat depth;
  uint32_t clearColour;  // the picture's clear value (without motion blur)
  Rasterization rasterization;
  bool spotLightScene;  // the ground shadow and spot light are drawn first
  bool depthPrePass;    // depth-only pass before the shading
  bool rayShadowTree;   // the box tree of the ray-casted shadows
  bool bumpSlopes;      // the slope table of the height field
};

// Indexed by the render mode.
extern const RenderModeTraits renderModeTraits[renderModeCount];
