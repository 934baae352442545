// Displacement of the vertices along their normals by texture brightness.
#pragma once

// Moves every vertex along its vertex normal by (blue + green + red of the
// texel at its texture coordinates) times the approximate reciprocal of
// displacementFactor. Texels of targetColour leave their vertex in place,
// and with `t&d wh|pos` on "posi" only vertices whose view normal (of the
// last frame) has its z sign bit set move. Shows "Making displacement .."
// while it works. The caller runs prepareMesh with skip-edges set.
void makeDisplacement();
