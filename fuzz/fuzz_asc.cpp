// Fuzz target for the ASC reader.
//
// Each input is taken as a whole ASC text:
//  1. the counting pass on an exact-size copy (a read past the text is an
//     AddressSanitizer report); when it accepts, the reading pass into arrays
//     of exactly the counted size must succeed, with every face index inside
//     the vertex array;
//  2. the same bytes as the start-up mesh file, answered through the headless
//     chooser, and the mesh built from the kept bytes: it is built exactly
//     when the counting pass accepted a text with at least one vertex, and
//     then prepared as the callers do (the edge table checked).
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "mesh/read_asc.h"
#include "platform/platform.h"
#include "shell/buttons.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzStartHeadless();
  resetButtonTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> text(data, data + size);
  const AscCounts counts = scanAscCounts(text.data(), size);
  if (!counts.accepted) {
    FUZZ_CHECK(counts.vertices == 0 && counts.faces == 0);
  } else {
    FUZZ_CHECK(counts.vertices >= 0 && counts.faces >= 0);
    std::vector<Vec3> positions((size_t)counts.vertices);
    std::vector<Face> faces((size_t)counts.faces);
    FUZZ_CHECK(readAscMesh(text.data(), size, positions.data(), faces.data()));
    fuzzCheckFacesInRange(faces.data(), counts.faces, counts.vertices);
  }

  // The 3DS images are the other target's; here only texts.
  if (size >= 2 && data[0] == 0x4D && data[1] == 0x4D) return 0;
  const std::string path = fuzzWriteFile("mesh.asc", data, size);
  platformQueueChooserAnswer(path.c_str());
  FUZZ_CHECK(chooseStartupMeshFile() == startupMeshFileRead);
  FUZZ_CHECK(meshFiles.loaded.kind == asc && meshFiles.loaded.size == size);
  const bool built = buildMeshFromFileData(meshStore);
  FUZZ_CHECK(built == (counts.accepted && counts.vertices > 0));
  if (built) {
    FUZZ_CHECK(meshStore.vertexCount == counts.vertices && meshStore.faceCount == counts.faces);
    fuzzCheckFacesInRange(meshStore.faceVertices, meshStore.faceCount, meshStore.vertexCount);
    fuzzPrepareAndCheck();
  }
  return 0;
}
