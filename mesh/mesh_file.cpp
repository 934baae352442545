// Mesh file choice and loading.
//
// A file is read whole into page memory and its format told by its content
// (or name); the format's reader gives the file's vertices and faces. The
// start-up file's bytes are kept (meshFiles.loaded.data) so the mesh can be rebuilt
// from them; a run-time load builds the new position and face arrays beside
// the current mesh and swaps them in only when everything has been had, so a
// failure leaves the mesh as it was.
#include "mesh/mesh_file.h"

#include <cstring>
#include <limits>
#include <new>

#include "core/progress.h"
#include "mesh/mesh_store.h"
#include "mesh/recreate_mesh_store.h"

const FileFilter meshFileFilters[] = {
    {"All meshes (*.stl *.obj *.ply *.off *.3ds *.asc)", "*.stl;*.obj;*.ply;*.off;*.3ds;*.asc"},
    {"STL (*.stl)", "*.stl"},
    {"OBJ (*.obj)", "*.obj"},
    {"PLY (*.ply)", "*.ply"},
    {"OFF (*.off)", "*.off"},
    {"3ds objects (*.3ds)", "*.3ds"},
    {"asc objects (*.asc)", "*.asc"},
    {"All files (*.*)", "*.*"},
    {nullptr, nullptr},
};

MeshFiles meshFiles = {{}, {{}, meshFileFilters}};

namespace {

const char* const unreadableMessage = "Not an 3d object file or read error.";
const char* const memoryMessage = "Memory fail.";
constexpr size_t fileSpareBytes = 16;  // readWholeFile's zero bytes after the image

// The mesh the start-up choice read, waiting for buildMeshFromFileData.
MeshGeometry pendingGeometry;

void releaseFileImage(uint8_t* data, size_t size) {
  if (data != nullptr) pageFree(data, size + fileSpareBytes);
}

void keepFileImage(uint8_t* data, size_t size, MeshFileKind kind, const char* path) {
  releaseFileImage(meshFiles.loaded.data, meshFiles.loaded.size);
  meshFiles.loaded.data = data;
  meshFiles.loaded.size = size;
  meshFiles.loaded.kind = kind;
  meshFiles.loaded.path = path;
  pendingGeometry = MeshGeometry();
}

// Decodes a file image; the reason names the format when it can.
bool decodeImage(const uint8_t* data, size_t size, MeshFileKind kind, MeshGeometry* mesh, std::string* reason) {
  if (readMeshImage(data, size, kind, mesh, reason)) return true;
  if (*reason != "out of memory") {
    const std::string name = meshFileKindName(kind);
    if (reason->compare(0, name.size(), name) != 0) *reason = name + " " + *reason;
    *reason = "not a mesh file: " + *reason;
  }
  return false;
}

enum ReadOutcome { meshRead, meshUnreadable, meshOutOfMemory };

// The file at `path` whole, its format and its mesh.
ReadOutcome readMeshFileAt(const char* path, uint8_t** data, size_t* size, MeshFileKind* kind, MeshGeometry* mesh,
                           std::string* reason) {
  announceProgress("Reading mesh file ..");
  const FileReadResult read = readWholeFileResult(path, data, size, reason);
  if (read != fileRead) return read == fileOutOfMemory ? meshOutOfMemory : meshUnreadable;
  bool decoded = false;
  if (*size == 0) {
    *reason = "the file is empty";
  } else if (!meshFileKindOf(*data, *size, path, kind)) {
    *reason = "not a mesh file: neither STL, OBJ, PLY, OFF, 3DS nor ASC";
  } else {
    decoded = decodeImage(*data, *size, *kind, mesh, reason);
    // No vertex to place the mesh by: refused like a file without vertices.
    const int32_t vertices = (int32_t)mesh->positions.size();
    if (decoded && countNonFiniteVertices(mesh->positions.data(), vertices) == vertices) {
      decoded = false;
      *reason = "no vertex has finite coordinates";
    }
  }
  if (decoded) return meshRead;
  releaseFileImage(*data, *size);
  *data = nullptr;
  return *reason == "out of memory" ? meshOutOfMemory : meshUnreadable;
}

void showFailure(ReadOutcome outcome, const char* path, const std::string& reason) {
  if (outcome == meshOutOfMemory) {
    platformMessageBox(memoryMessage);
    return;
  }
  const std::string text = std::string(unreadableMessage) + "\n" + path + ": " + reason;
  platformMessageBox(text.c_str());
}

bool fitsInt32(int64_t count) { return count <= std::numeric_limits<int32_t>::max(); }

}  // namespace

bool chooseMeshFile() {
  return platformChooseFile(meshFiles.dialog.path, (int)sizeof meshFiles.dialog.path, meshFiles.dialog.filters);
}

StartupMeshFileResult chooseStartupMeshFile(std::string* reasonOut) {
  if (!chooseMeshFile()) return startupMeshFileCancelled;
  uint8_t* data = nullptr;
  size_t size = 0;
  MeshFileKind kind = threeDs;
  MeshGeometry mesh;
  std::string reason;
  const ReadOutcome outcome = readMeshFileAt(meshFiles.dialog.path, &data, &size, &kind, &mesh, &reason);
  clearProgress();
  if (outcome != meshRead) {
    showFailure(outcome, meshFiles.dialog.path, reason);
    if (reasonOut) *reasonOut = outcome == meshOutOfMemory ? memoryMessage : reason;
    return startupMeshFileUnreadable;
  }
  keepFileImage(data, size, kind, meshFiles.dialog.path);
  pendingGeometry = std::move(mesh);
  platformInvalidate();
  return startupMeshFileRead;
}

bool buildMeshFromFileData(MeshStore& store) {
  if (meshFiles.loaded.data == nullptr) return false;
  MeshGeometry mesh = std::move(pendingGeometry);
  pendingGeometry = MeshGeometry();
  if (mesh.positions.empty()) {
    std::string reason;
    if (!readMeshImage(meshFiles.loaded.data, meshFiles.loaded.size, meshFiles.loaded.kind, &mesh, &reason)) {
      if (reason == "out of memory") platformMessageBox(memoryMessage);
      return false;
    }
  }
  // The whole store is had anew before the current mesh is let go, so when
  // memory runs out that mesh stays as it was.
  if (!recreateMeshStore(store, (int32_t)mesh.positions.size(), (int32_t)mesh.faces.size())) {
    return false;
  }
  std::memcpy(store.vertexPositions, mesh.positions.data(), mesh.positions.size() * sizeof(Vec3));
  std::memcpy(store.faceVertices, mesh.faces.data(), mesh.faces.size() * sizeof(Face));
  return true;
}

MeshFileAdded loadMeshFile(MeshStore& store, MeshLoadMode mode) {
  if (!chooseMeshFile()) return MeshFileAdded{0, 0};
  return loadMeshFileAt(store, meshFiles.dialog.path, mode);
}

MeshFileAdded loadMeshFileAt(MeshStore& store, const char* path, MeshLoadMode mode, std::string* reasonOut) {
  const MeshFileAdded nothing{0, 0};
  uint8_t* data = nullptr;
  size_t size = 0;
  MeshFileKind kind = threeDs;
  MeshGeometry mesh;
  std::string reason;
  const ReadOutcome outcome = readMeshFileAt(path, &data, &size, &kind, &mesh, &reason);
  clearProgress();
  if (outcome != meshRead && progressStopRequested()) {
    if (reasonOut) *reasonOut = "cancelled";
    return nothing;
  }
  if (outcome != meshRead) {
    showFailure(outcome, path, reason);
    if (reasonOut) *reasonOut = outcome == meshOutOfMemory ? memoryMessage : reason;
    return nothing;
  }
  auto refuse = [&](const char* why) {
    releaseFileImage(data, size);
    if (reasonOut) *reasonOut = why;
    return nothing;
  };
  // The point of no return: from here the file is read in.
  if (progressSettleCancelled()) return refuse("cancelled");
  const int32_t n = (int32_t)mesh.positions.size();
  const int32_t m = (int32_t)mesh.faces.size();

  int32_t keptVertices = mode == meshLoadMerge ? store.vertexCount : 0;
  int32_t keptFaces = mode == meshLoadMerge ? store.faceCount : 0;
  if (!fitsInt32((int64_t)keptVertices + n) || !fitsInt32((int64_t)keptFaces + m)) {
    platformMessageBox(memoryMessage);  // more records than the store can count
    return refuse(memoryMessage);
  }
  int32_t newVertexCount = keptVertices + n;
  int32_t newFaceCount = keptFaces + m;

  size_t positionBytes = vertexPositionsBytes(newVertexCount);
  size_t faceBytes = faceVerticesBytes(newFaceCount);
  Vec3* positions = (Vec3*)allocateMeshArray(positionBytes);
  Face* faces = positions != nullptr ? (Face*)allocateMeshArray(faceBytes) : nullptr;
  if (faces == nullptr) {
    if (positions != nullptr) pageFree(positions, positionBytes);
    return refuse(memoryMessage);
  }

  if (keptVertices > 0) {
    std::memcpy(positions, store.vertexPositions, (size_t)keptVertices * sizeof(Vec3));
    fitMeshToUnitCube(positions, keptVertices);
  }
  if (keptFaces > 0) std::memcpy(faces, store.faceVertices, (size_t)keptFaces * sizeof(Face));

  std::memcpy(positions + keptVertices, mesh.positions.data(), (size_t)n * sizeof(Vec3));
  std::memcpy(faces + keptFaces, mesh.faces.data(), (size_t)m * sizeof(Face));
  mesh = MeshGeometry();
  fitMeshToUnitCube(positions + keptVertices, n);
  for (int32_t f = keptFaces; f < newFaceCount; f++) {
    faces[f].a += keptVertices;
    faces[f].b += keptVertices;
    faces[f].c += keptVertices;
  }

  // The derived arrays are sized from the counts, so the counts change first.
  // The old positions and faces stay in place until the new ones are
  // installed, and a failed allocation keeps the old derived arrays, so a
  // failure here goes back to the old mesh whole.
  int32_t oldVertexCount = store.vertexCount;
  int32_t oldFaceCount = store.faceCount;
  store.vertexCount = newVertexCount;
  store.faceCount = newFaceCount;
  if (!allocateMeshStore(store, keepGeometry)) {
    store.vertexCount = oldVertexCount;
    store.faceCount = oldFaceCount;
    pageFree(faces, faceBytes);
    pageFree(positions, positionBytes);
    return refuse(memoryMessage);
  }
  installGeometry(store, positions, positionBytes, faces, faceBytes);

  keepFileImage(data, size, kind, path);
  platformInvalidate();
  return MeshFileAdded{n, m};
}
