// Fuzz target for the 3DS reader and the run-time mesh loading.
//
// Each input is taken as a whole 3DS file image:
//  1. the counting pass on an exact-size copy (a read past the image is an
//     AddressSanitizer report); when it accepts, the reading pass into
//     arrays of exactly the counted size, which must copy exactly those
//     totals, with every face index inside the vertex array;
//  2. the same bytes as a file that the headless chooser answers, loaded by
//     loadMeshFile as a merge into a tetrahedron and as a replacement of it:
//     a usable file adds exactly the counted vertices and faces, anything
//     else leaves the mesh as it was; after a replacement the mesh is built
//     once more from the kept file bytes;
//  3. after each load the caller's preparation (unit-cube fit, normals,
//     texture coordinates, edge table) on whatever geometry the file gave:
//     the edge table must hold the distinct edges, sorted, inside the mesh.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "mesh/read_3ds.h"
#include "platform/platform.h"
#include "shell/buttons.h"

namespace {

void checkMeshStoreComplete() {
  FUZZ_CHECK(meshStore.vertexPositions != nullptr && meshStore.faceVertices != nullptr && meshStore.edgeList != nullptr);
  FUZZ_CHECK(meshStore.faceNormals != nullptr && meshStore.vertexNormals != nullptr && meshStore.vertexTexCoords != nullptr);
  FUZZ_CHECK(meshStore.viewVertexPositions != nullptr && meshStore.viewVertexNormals != nullptr && meshStore.viewFaceNormals != nullptr);
}

void checkLoad(MeshLoadMode mode, const std::string& path, const Mesh3dsCounts& counts, bool usable) {
  fuzzInstallTetrahedron();
  std::vector<Vec3> before(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount);
  std::vector<Face> beforeFaces(meshStore.faceVertices, meshStore.faceVertices + meshStore.faceCount);
  platformQueueChooserAnswer(path.c_str());
  const MeshFileAdded added = loadMeshFile(meshStore, mode);
  const int32_t kept = mode == meshLoadMerge ? 4 : 0;
  if (usable) {
    FUZZ_CHECK(added.vertices == counts.vertices && added.faces == counts.faces);
    FUZZ_CHECK(meshStore.vertexCount == kept + counts.vertices && meshStore.faceCount == kept + counts.faces);
    FUZZ_CHECK(meshFiles.loaded.kind == threeDs);
    if (mode == meshLoadMerge)
      FUZZ_CHECK(std::memcmp(meshStore.faceVertices, beforeFaces.data(), beforeFaces.size() * sizeof(Face)) == 0);
  } else {
    FUZZ_CHECK(added.vertices == 0 && added.faces == 0);
    FUZZ_CHECK(meshStore.vertexCount == 4 && meshStore.faceCount == 4);
    FUZZ_CHECK(std::memcmp(meshStore.vertexPositions, before.data(), before.size() * sizeof(Vec3)) == 0);
    FUZZ_CHECK(std::memcmp(meshStore.faceVertices, beforeFaces.data(), beforeFaces.size() * sizeof(Face)) == 0);
  }
  checkMeshStoreComplete();
  fuzzCheckFacesInRange(meshStore.faceVertices, meshStore.faceCount, meshStore.vertexCount);
  fuzzPrepareAndCheck();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzStartHeadless();
  resetButtonTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> image(data, data + size);
  const Mesh3dsCounts counts = scan3dsCounts(image.data(), size);
  if (!counts.accepted) {
    FUZZ_CHECK(counts.vertices == 0 && counts.faces == 0);
  } else {
    FUZZ_CHECK(counts.vertices >= 0 && counts.faces >= 0);
    std::vector<Vec3> positions((size_t)counts.vertices);
    std::vector<Face> faces((size_t)counts.faces);
    const Mesh3dsRead read = read3dsMesh(image.data(), size, positions.data(), faces.data());
    FUZZ_CHECK(read.vertices == counts.vertices && read.faces == counts.faces);
    fuzzCheckFacesInRange(faces.data(), read.faces, read.vertices);
  }

  const bool usable = counts.accepted && counts.vertices > 0;
  const std::string path = fuzzWriteFile("mesh.3ds", data, size);
  checkLoad(meshLoadMerge, path, counts, usable);
  checkLoad(meshLoadReplace, path, counts, usable);
  if (usable) {
    // The "file" object rebuilt from the kept bytes of the last load.
    FUZZ_CHECK(buildMeshFromFileData(meshStore));
    FUZZ_CHECK(meshStore.vertexCount == counts.vertices && meshStore.faceCount == counts.faces);
    checkMeshStoreComplete();
    fuzzCheckFacesInRange(meshStore.faceVertices, meshStore.faceCount, meshStore.vertexCount);
  }
  return 0;
}
