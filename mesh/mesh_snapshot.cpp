// Taking, putting back and releasing a copy of the mesh geometry.
#include "mesh/mesh_snapshot.h"

#include <cstring>

#include "platform/platform.h"

namespace {

void forgetArrays(MeshSnapshot& s) {
  s.positions = nullptr;
  s.faces = nullptr;
  s.positionBytes = s.faceBytes = 0;
}

void takeCounts(MeshSnapshot& s) {
  s.vertexCount = meshStore.vertexCount;
  s.faceCount = meshStore.faceCount;
  s.mergedVertexCount = meshStore.mergedVertexCount;
  s.mergedFaceCount = meshStore.mergedFaceCount;
}

}  // namespace

bool takeMeshSnapshot(MeshSnapshot& s) {
  s.positionBytes = vertexPositionsBytes(meshStore.vertexCount);
  s.faceBytes = faceVerticesBytes(meshStore.faceCount);
  s.positions = static_cast<Vec3*>(pageAlloc(s.positionBytes));
  s.faces = static_cast<Face*>(pageAlloc(s.faceBytes));
  if (!s.positions || !s.faces) {
    releaseMeshSnapshot(s);
    return false;
  }
  if (meshStore.vertexCount > 0 && meshStore.vertexPositions)
    std::memcpy(s.positions, meshStore.vertexPositions, sizeof(Vec3) * (size_t)meshStore.vertexCount);
  if (meshStore.faceCount > 0 && meshStore.faceVertices)
    std::memcpy(s.faces, meshStore.faceVertices, sizeof(Face) * (size_t)meshStore.faceCount);
  takeCounts(s);
  return true;
}

void takeLiveMesh(MeshSnapshot& s) {
  s.positions = meshStore.vertexPositions;
  s.positionBytes = meshStore.vertexPositions ? meshStore.vertexPositionsCapacity : 0;
  s.faces = meshStore.faceVertices;
  s.faceBytes = meshStore.faceVertices ? meshStore.faceVerticesCapacity : 0;
  meshStore.vertexPositions = nullptr;
  meshStore.faceVertices = nullptr;
  meshStore.vertexPositionsCapacity = meshStore.faceVerticesCapacity = 0;
  takeCounts(s);
}

void putBackMeshSnapshot(MeshSnapshot& s) {
  installGeometry(s.positions, s.positionBytes, s.faces, s.faceBytes);
  forgetArrays(s);
  meshStore.vertexCount = s.vertexCount;
  meshStore.faceCount = s.faceCount;
  meshStore.mergedVertexCount = s.mergedVertexCount;
  meshStore.mergedFaceCount = s.mergedFaceCount;
}

void releaseMeshSnapshot(MeshSnapshot& s) {
  if (s.positions) pageFree(s.positions, s.positionBytes);
  if (s.faces) pageFree(s.faces, s.faceBytes);
  forgetArrays(s);
}
