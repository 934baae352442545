// Texture coordinates of every vertex of MESH by one of four projections (the
// options of `tex. mapp.`, in their order).
#pragma once

#include "mesh/mesh_store.h"

enum TexProjection { texProjectionXY = 0, texProjectionXZ = 1, texProjectionYZ = 2, texProjectionSphere = 3 };

void generateTexCoords(MeshStore& mesh, int projection);
