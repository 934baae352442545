// Headless start, temporary files and checks shared by the fuzz targets.
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "shell/settings.h"

namespace {

// Gives fuzz targets a headless platform, a place to write input files, and checks that abort the
// process when a rule is broken. The start-up call must come before files are written, since it
// fills tempDir. A failed check reports its text and aborts, so control never returns to the
// target. Two of the mesh helpers work on the global meshStore: one installs a known shape, the
// other prepares the mesh and compares its edge table with one worked out separately from the
// faces.
std::string tempDir;

}  // namespace

// Reported through the sanitizers' report channel, which stays open when
// the fuzzer is told to close the code's standard error.
void fuzzCheckFailed(const char* condition, const char* file, int line) {
  char text[512];
  // A long condition or path is cut to 511 characters and still ends with a null.
  std::snprintf(text, sizeof text, "check failed: %s at %s:%d", condition, file, line);
  __sanitizer_report_error_summary(text);
  std::abort();
}

void fuzzStartHeadless() {
  static bool started = false;
  if (started) return;
  started = true;
  PlatformOptions options;
  options.headless = true;
  int width = 0, height = 0;
  FUZZ_CHECK(platformInit(options, &width, &height));
  const char* base = std::getenv("TMPDIR");
  // mkdtemp overwrites the X's in place, so the pattern must be a writable string. An empty TMPDIR
  // counts as unset.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/taminel-fuzz-XXXXXX";
  char* made = mkdtemp(pattern.data());
  FUZZ_CHECK(made != nullptr);
  tempDir = made;
}

std::string fuzzWriteFile(const char* name, const uint8_t* data, size_t size) {
  std::string path = tempDir + "/" + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  FUZZ_CHECK(fd >= 0);
  size_t done = 0;
  while (done < size) {
    // write may take fewer bytes than asked, so the loop carries on from done. A size of 0 leaves
    // an empty file.
    ssize_t n = write(fd, data + done, size - done);
    FUZZ_CHECK(n > 0);
    done += (size_t)n;
  }
  close(fd);
  return path;
}

void fuzzInstallTetrahedron() {
  static const Vec3 corners[4] = {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
  static const Face faces[4] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
  releaseMeshStore(meshStoreWhole);
  // The arrays are sized from the counts, so these are set before the allocation.
  meshStore.vertexCount = 4;
  meshStore.faceCount = 4;
  meshStore.edgeCount = 0;
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
  FUZZ_CHECK(allocateMeshStore(meshStoreWhole));
  std::memcpy(meshStore.vertexPositions, corners, sizeof corners);
  std::memcpy(meshStore.faceVertices, faces, sizeof faces);
}

void fuzzCheckFacesInRange(const Face* faces, int32_t faceTotal, int32_t vertexTotal) {
  for (int32_t f = 0; f < faceTotal; ++f) {
    const Face& face = faces[f];
    FUZZ_CHECK(face.a >= 0 && face.a < vertexTotal);
    FUZZ_CHECK(face.b >= 0 && face.b < vertexTotal);
    FUZZ_CHECK(face.c >= 0 && face.c < vertexTotal);
  }
}

void fuzzPrepareAndCheck() {
  prepareMesh(meshStore, false, texProjectionSetting());
  std::vector<std::pair<int32_t, int32_t>> expected;
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    const int32_t corner[3] = {meshStore.faceVertices[f].a, meshStore.faceVertices[f].b, meshStore.faceVertices[f].c};
    for (int k = 0; k < 3; ++k) {
      const int32_t p = corner[k], q = corner[(k + 1) % 3];
      expected.push_back({std::min(p, q), std::max(p, q)});
    }
  }
  // Sorting brings equal pairs together for unique: a tetrahedron's 4 faces give 12 pairs, of
  // which 6 remain.
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  // Equal counts are required first, so the loop below can't index past expected.
  FUZZ_CHECK(meshStore.edgeCount == (int32_t)expected.size());
  for (int32_t e = 0; e < meshStore.edgeCount; ++e)
    FUZZ_CHECK(meshStore.edgeList[e].lower == expected[e].first && meshStore.edgeList[e].higher == expected[e].second);
}
