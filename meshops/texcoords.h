// Texture coordinates of every vertex by one of four projections (the
// options of `tex. mapp.`, in their order).
#pragma once

enum TexProjection { texProjectionXY = 0, texProjectionXZ = 1, texProjectionYZ = 2, texProjectionSphere = 3 };

void generateTexCoords(int projection);
