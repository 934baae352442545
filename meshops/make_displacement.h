// Displacement of the vertices along their normals by texture brightness.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

struct DisplacementOptions {
  const uint32_t* texture;  // 512 x 512 texels 0x00RRGGBB
  int32_t factor;           // the displacement factor (divisor of the brightness)
  uint32_t skippedColour;   // texels of this colour leave their vertex in place
  bool facingOnly;          // only vertices whose last view normal has its z sign bit set
};

// Moves every vertex of MESH along its vertex normal by (blue + green + red
// of the texel at its texture coordinates) times the approximate reciprocal
// of options.factor. Shows "Making displacement .." while it works. The caller
// runs prepareMesh with skip-edges set.
void makeDisplacement(MeshStore& mesh, const DisplacementOptions& options);
