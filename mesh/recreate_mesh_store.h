// Re-creating the whole MeshStore for a new object without losing the
// current mesh when memory runs out.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

// Replaces every array of MESH by a fresh zero-filled one for `vertices`
// and `faces` records and sets vertexCount and faceCount to them; the caller
// writes the geometry. The new arrays are had before the old geometry is
// let go: when one cannot be allocated ("Memory fail." is shown) the current
// mesh stays as it was, derived arrays included, and the result is false.
bool recreateMeshStore(MeshStore& mesh, int32_t vertices, int32_t faces);
