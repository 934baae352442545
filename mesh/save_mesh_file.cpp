// Saving a mesh under a name of the user's: the format follows the name's
// extension; STL, OBJ and PLY images are built whole in memory, 3DS and ASC
// go through their own writers.
#include <new>

#include "mesh/mesh_format.h"
#include "mesh/mesh_store.h"
#include "mesh/mesh_writers.h"
#include "core/progress.h"
#include "platform/platform.h"

MeshView viewedMesh(const MeshStore& mesh) {
  return MeshView{mesh.viewVertexPositions, mesh.vertexCount, mesh.faceVertices, mesh.faceCount};
}

void reportUnwritten(const char* path, const char* reason) {
  const std::string text = "Cannot write " + std::string(path) + ".\n" + path + ": " + reason;
  platformMessageBox(text.c_str());
}

bool saveMeshFile(const char* path, const MeshView& mesh) {
  MeshFileKind kind;
  if (!meshFileKindOfName(path, &kind) || kind == off) {
    reportUnwritten(path, "the name must end in .stl, .obj, .ply, .3ds or .asc");
    return false;
  }
  if ((mesh.vertexCount > 0 && mesh.positions == nullptr) || (mesh.faceCount > 0 && mesh.faces == nullptr)) {
    reportUnwritten(path, "the mesh is not there");
    return false;
  }
  if (kind == threeDs) return save3dsMesh(path, mesh);
  if (kind == asc) return saveAscMesh(path, mesh);
  announceProgress(kind == stl ? "Writing STL file .." : kind == obj ? "Writing OBJ file .." : "Writing PLY file ..");
  std::vector<uint8_t> image;
  try {
    image = kind == stl ? stlImage(mesh) : kind == obj ? objImage(mesh) : plyImage(mesh);
  } catch (const std::bad_alloc&) {
    platformMessageBox("Memory fail.");
    return false;
  }
  if (progressSettleCancelled()) return false;
  std::string reason;
  if (!writeWholeFile(path, image.data(), image.size(), &reason)) {
    reportUnwritten(path, reason.c_str());
    return false;
  }
  return true;
}
