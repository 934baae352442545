// The generated texture (stripes, xor pattern, white) and the bump map.
#pragma once

// By the `texture` button's option; then buildBumpMap.
void generateTexture();
// By the `bumps` button's option: random heights or from the texture, smoothed.
void buildBumpMap();

// The pattern of one `texture` option (0 "str.", 1 "xor", 2 "none") into
// `texture`, without rebuilding the bump map (start-up wants the bump map
// first and the stripes after it).
void fillTexturePattern(int option);
// One in-place smoothing pass of `bumpMap` (buildBumpMap runs four).
void smoothBumpMap();
