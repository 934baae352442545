// A copy of the current mesh's geometry and counts: what undo keeps for a
// step and what a failed change puts back. The arrays are plain page memory
// sized like the store's own geometry arrays (spare bytes included), so
// putting a snapshot back installs its arrays as the geometry and copies
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mesh/mesh_store.h"

struct MeshSnapshot {
  Vec3* positions = nullptr;
  size_t positionBytes = 0;
  Face* faces = nullptr;
  size_t faceBytes = 0;
  int32_t vertexCount = 0, faceCount = 0, mergedVertexCount = 0, mergedFaceCount = 0;
};

// Copies the positions, faces and counts of the mesh into s (which
// holds no arrays); false, with s empty and no message shown, when the
// memory cannot be had.
bool takeMeshSnapshot(const MeshStore& mesh, MeshSnapshot& s);
// Moves the live position and face arrays and the counts into s; the store
// is left without geometry arrays.
void takeLiveMesh(MeshStore& mesh, MeshSnapshot& s);
// Installs the arrays and counts of s as the mesh's geometry (the replaced geometry
// arrays are freed); s holds no arrays afterwards.
void putBackMeshSnapshot(MeshStore& mesh, MeshSnapshot& s);
// Frees the arrays of s.
void releaseMeshSnapshot(MeshSnapshot& s);
// Bytes of the arrays s holds.
inline size_t meshSnapshotBytes(const MeshSnapshot& s) { return s.positionBytes + s.faceBytes; }
