// The generated texture (stripes, xor pattern, white) and the bump map.
#pragma once

// The texture `pattern` (as fillTexturePattern); then buildBumpMap(bumpSource).
void generateTexture(int pattern, int bumpSource);
// The bump map from `source` (the options of `bumps`: 0 random heights, 1
// from the texture), smoothed.
void buildBumpMap(int source);

// The pattern of one `texture` option (0 "str.", 1 "xor", 2 "none") into
// `texture`, without rebuilding the bump map (start-up wants the bump map
// first and the stripes after it).
void fillTexturePattern(int option);
// One in-place smoothing pass of `bumpMap` (buildBumpMap runs four).
void smoothBumpMap();
