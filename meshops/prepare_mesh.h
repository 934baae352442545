// Rebuilding the derived arrays after a change of the geometry.
#pragma once

// Fit, face and vertex normals, texture coordinates by `texProjection` (a
// TexProjection) and (unless skipEdges) the edge table.
void prepareMesh(bool skipEdges, int texProjection);
