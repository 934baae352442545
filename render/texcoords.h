// Texture coordinates of every vertex by the projection of `tex. mapp.`.
#pragma once

void generateTexCoords();
