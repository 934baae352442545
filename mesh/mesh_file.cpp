// Mesh file choice and loading.
//
// A file is read whole into page memory. The start-up file's bytes are kept
// (meshFileData) so the mesh can be rebuilt from them; a run-time load builds
// the new position and face arrays beside the current mesh and swaps them in
// only when everything has been had, so a failure leaves the mesh as it was.
#include "mesh/mesh_file.h"

#include "mesh/read_asc.h"

#include <cstring>
#include <limits>

#include "mesh/mesh_store.h"
#include "mesh/read_3ds.h"
#include "mesh/recreate_mesh_store.h"

uint8_t* meshFileData = nullptr;
size_t meshFileSize = 0;
MeshFileKind meshFileKind = threeDs;

static const FileFilter meshFileFilters[] = {
    {"3ds objects (*.3ds)", "*.3ds"},
    {"asc objects (*.asc)", "*.asc"},
    {"All files (*.*)", "*.*"},
    {nullptr, nullptr},
};

MeshFileDialog meshFileDialog = {{}, meshFileFilters};

namespace {

const char* const unreadableMessage = "Not an 3d object file or read error.";
const char* const memoryMessage = "Memory fail.";
constexpr size_t fileSpareBytes = 16;  // readWholeFile's zero bytes after the image

void releaseFileImage(uint8_t* data, size_t size) {
  if (data != nullptr) pageFree(data, size + fileSpareBytes);
}

void keepFileImage(uint8_t* data, size_t size, MeshFileKind kind) {
  releaseFileImage(meshFileData, meshFileSize);
  meshFileData = data;
  meshFileSize = size;
  meshFileKind = kind;
}

bool chooseMeshFile() {
  return platformChooseFile(meshFileDialog.path, (int)sizeof meshFileDialog.path, meshFileDialog.filters);
}

MeshFileKind kindOfImage(const uint8_t* data, size_t size) {
  return size >= 2 && data[0] == 0x4D && data[1] == 0x4D ? threeDs : asc;
}

// The counting pass, and a mesh to show: an image without a single vertex is
// refused like a malformed one, so the system never goes on with an empty mesh.
bool countUsable3ds(const uint8_t* data, size_t size, Mesh3dsCounts* counts) {
  *counts = scan3dsCounts(data, size);
  return counts->accepted && counts->vertices > 0;
}

bool fitsInt32(int64_t count) { return count <= std::numeric_limits<int32_t>::max(); }

}  // namespace

StartupMeshFileResult chooseStartupMeshFile() {
  if (!chooseMeshFile()) return startupMeshFileCancelled;
  uint8_t* data = nullptr;
  size_t size = 0;
  const FileReadResult read = readWholeFileResult(meshFileDialog.path, &data, &size);
  if (read != fileRead) {
    platformMessageBox(read == fileOutOfMemory ? memoryMessage : unreadableMessage);
    return startupMeshFileUnreadable;
  }
  MeshFileKind kind = kindOfImage(data, size);
  Mesh3dsCounts counts;
  if (kind == threeDs && !countUsable3ds(data, size, &counts)) {
    releaseFileImage(data, size);
    platformMessageBox(unreadableMessage);
    return startupMeshFileUnreadable;
  }
  keepFileImage(data, size, kind);
  platformInvalidate();
  return startupMeshFileRead;
}

bool meshBuildOutOfMemory = false;

bool buildMeshFromFileData() {
  meshBuildOutOfMemory = false;
  if (meshFileData == nullptr) return false;
  int32_t vertices = 0, faces = 0;
  if (meshFileKind == threeDs) {
    Mesh3dsCounts counts;
    if (!countUsable3ds(meshFileData, meshFileSize, &counts)) return false;
    vertices = counts.vertices;
    faces = counts.faces;
  } else {
    AscCounts counts = scanAscCounts(meshFileData, meshFileSize);
    if (!counts.accepted || counts.vertices <= 0) return false;
    vertices = counts.vertices;
    faces = counts.faces;
  }
  // The whole store is had anew before the current mesh is let go, so when
  // memory runs out that mesh stays as it was.
  if (!recreateMeshStore(vertices, faces)) {
    meshBuildOutOfMemory = true;
    return false;
  }
  if (meshFileKind == threeDs)
    read3dsMesh(meshFileData, meshFileSize, vertexPositions, faceVertices);
  else
    readAscMesh(meshFileData, meshFileSize, vertexPositions, faceVertices);
  // No vertex to place the mesh by: refused like a file without vertices.
  return countNonFiniteVertices(vertexPositions, vertexCount) < vertexCount;
}

MeshFileAdded loadMeshFile(MeshLoadMode mode) {
  const MeshFileAdded nothing{0, 0};
  if (!chooseMeshFile()) return nothing;
  uint8_t* data = nullptr;
  size_t size = 0;
  const FileReadResult read = readWholeFileResult(meshFileDialog.path, &data, &size);
  if (read != fileRead) {
    platformMessageBox(read == fileOutOfMemory ? memoryMessage : unreadableMessage);
    return nothing;
  }
  Mesh3dsCounts counts;
  if (!countUsable3ds(data, size, &counts)) {
    releaseFileImage(data, size);
    platformMessageBox(unreadableMessage);
    return nothing;
  }
  int32_t n = counts.vertices;
  int32_t m = counts.faces;

  int32_t keptVertices = mode == meshLoadMerge ? vertexCount : 0;
  int32_t keptFaces = mode == meshLoadMerge ? faceCount : 0;
  if (!fitsInt32((int64_t)keptVertices + n) || !fitsInt32((int64_t)keptFaces + m)) {
    releaseFileImage(data, size);
    platformMessageBox(memoryMessage);  // more records than the store can count
    return nothing;
  }
  int32_t newVertexCount = keptVertices + n;
  int32_t newFaceCount = keptFaces + m;

  size_t positionBytes = vertexPositionsBytes(newVertexCount);
  size_t faceBytes = faceVerticesBytes(newFaceCount);
  Vec3* positions = (Vec3*)allocateMeshArray(positionBytes);
  Face* faces = positions != nullptr ? (Face*)allocateMeshArray(faceBytes) : nullptr;
  if (faces == nullptr) {
    if (positions != nullptr) pageFree(positions, positionBytes);
    releaseFileImage(data, size);
    return nothing;
  }

  if (keptVertices > 0) {
    std::memcpy(positions, vertexPositions, (size_t)keptVertices * sizeof(Vec3));
    fitMeshToUnitCube(positions, keptVertices);
  }
  if (keptFaces > 0) std::memcpy(faces, faceVertices, (size_t)keptFaces * sizeof(Face));

  read3dsMesh(data, size, positions + keptVertices, faces + keptFaces);
  if (fitMeshToUnitCube(positions + keptVertices, n) == n) {
    // Not one finite vertex: refused like a file without vertices.
    pageFree(faces, faceBytes);
    pageFree(positions, positionBytes);
    releaseFileImage(data, size);
    platformMessageBox(unreadableMessage);
    return nothing;
  }
  for (int32_t f = keptFaces; f < newFaceCount; f++) {
    faces[f].a += keptVertices;
    faces[f].b += keptVertices;
    faces[f].c += keptVertices;
  }

  // The derived arrays are sized from the counts, so the counts change first.
  // The old positions and faces stay in place until the new ones are
  // installed, and a failed allocation keeps the old derived arrays, so a
  // failure here goes back to the old mesh whole.
  int32_t oldVertexCount = vertexCount;
  int32_t oldFaceCount = faceCount;
  vertexCount = newVertexCount;
  faceCount = newFaceCount;
  if (!allocateMeshStore(keepGeometry)) {
    vertexCount = oldVertexCount;
    faceCount = oldFaceCount;
    pageFree(faces, faceBytes);
    pageFree(positions, positionBytes);
    releaseFileImage(data, size);
    return nothing;
  }
  installGeometry(positions, positionBytes, faces, faceBytes);

  keepFileImage(data, size, threeDs);
  platformInvalidate();
  return MeshFileAdded{n, m};
}
