// Taking, putting back and releasing a copy of the mesh geometry.
#include "mesh/mesh_snapshot.h"

#include <cstring>

#include "platform/platform.h"

namespace {

// Only drops the pointers and frees nothing, so the arrays must already be freed or owned by the
// store. The counts stay, because putBackMeshSnapshot reads them afterwards.
void forgetArrays(MeshSnapshot& s) {
  s.positions = nullptr;
  s.faces = nullptr;
  s.positionBytes = s.faceBytes = 0;
}

void takeCounts(const MeshStore& mesh, MeshSnapshot& s) {
  s.vertexCount = mesh.vertexCount;
  s.faceCount = mesh.faceCount;
  s.mergedVertexCount = mesh.mergedVertexCount;
  s.mergedFaceCount = mesh.mergedFaceCount;
}

}  // namespace

bool takeMeshSnapshot(const MeshStore& mesh, MeshSnapshot& s) {
  s.positionBytes = vertexPositionsBytes(mesh.vertexCount);
  s.faceBytes = faceVerticesBytes(mesh.faceCount);
  s.positions = static_cast<Vec3*>(pageAlloc(s.positionBytes));
  s.faces = static_cast<Face*>(pageAlloc(s.faceBytes));
  // One allocation may have succeeded; the release frees it using the byte size set above.
  if (!s.positions || !s.faces) {
    releaseMeshSnapshot(s);
    return false;
  }
  // Copies the records without the spare bytes: 100 vertices allocate 1240 bytes and copy 1200.
  if (mesh.vertexCount > 0 && mesh.vertexPositions)
    std::memcpy(s.positions, mesh.vertexPositions, sizeof(Vec3) * (size_t)mesh.vertexCount);
  if (mesh.faceCount > 0 && mesh.faceVertices)
    std::memcpy(s.faces, mesh.faceVertices, sizeof(Face) * (size_t)mesh.faceCount);
  takeCounts(mesh, s);
  return true;
}

void takeLiveMesh(MeshStore& mesh, MeshSnapshot& s) {
  s.positions = mesh.vertexPositions;
  // The recorded capacity, not one computed from the counts, since installed arrays may be sized
  // differently.
  s.positionBytes = mesh.vertexPositions ? mesh.vertexPositionsCapacity : 0;
  s.faces = mesh.faceVertices;
  s.faceBytes = mesh.faceVertices ? mesh.faceVerticesCapacity : 0;
  // Ownership has moved to s; a pointer left here would be freed by the next installGeometry.
  mesh.vertexPositions = nullptr;
  mesh.faceVertices = nullptr;
  mesh.vertexPositionsCapacity = mesh.faceVerticesCapacity = 0;
  takeCounts(mesh, s);
}

void putBackMeshSnapshot(MeshStore& mesh, MeshSnapshot& s) {
  installGeometry(mesh, s.positions, s.positionBytes, s.faces, s.faceBytes);
  // The store owns these arrays now, so a later releaseMeshSnapshot must not free them.
  forgetArrays(s);
  // Derived arrays and edgeCount are not touched here.
  mesh.vertexCount = s.vertexCount;
  mesh.faceCount = s.faceCount;
  mesh.mergedVertexCount = s.mergedVertexCount;
  mesh.mergedFaceCount = s.mergedFaceCount;
}

void releaseMeshSnapshot(MeshSnapshot& s) {
  if (s.positions) pageFree(s.positions, s.positionBytes);
  if (s.faces) pageFree(s.faces, s.faceBytes);
  forgetArrays(s);
}
