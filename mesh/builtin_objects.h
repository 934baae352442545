// The two meshes stored in the program: the heart (with a cross on its top
// and a ribbon round its middle) and the tetrahedron.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

constexpr int32_t heartVertexCount = 76;
constexpr int32_t heartFaceCount = 112;
constexpr int32_t tetrahedronVertexCount = 4;
constexpr int32_t tetrahedronFaceCount = 4;

// Each sets vertexCount and faceCount to its object's counts, re-creates the
// whole store MESH for them and writes the vertices (unfitted) and faces; the
// caller runs prepareMesh. False after "Memory fail.", the current mesh then
// kept as it was.
bool loadHeart(MeshStore& mesh);
bool loadTetrahedron(MeshStore& mesh);
