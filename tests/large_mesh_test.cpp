// Large mesh files for scripts/large_mesh_check.sh, written with the
// program's own writers: a closed rippled torus of 2,000,000 faces as 3DS
// (which the writer splits into several objects of at most 65535 vertices),
// and one of 1,000,000 faces as 3DS and as ASC. Disabled by default (they
// take a few seconds and about 150 MB of disk); the script runs them with
// --gtest_also_run_disabled_tests and TAMINEL_LARGE_MESH_DIR set to the
// folder to write into.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "mesh/mesh_store.h"
#include "mesh/mesh_writers.h"
#include "mesh/read_3ds.h"
#include "mesh/read_asc.h"
#include "meshops/prepare_mesh.h"
#include "render/frame_driver.h"
#include "shell/settings.h"
#include "tests/test_support.h"

namespace {

// A torus of rings x sides quads, two faces each, every vertex shared by six
// faces; small ripples keep the faces from being coplanar.
void makeTorus(int rings, int sides, std::vector<Vec3>* positions, std::vector<Face>* faces) {
  positions->clear();
  faces->clear();
  positions->reserve((size_t)rings * sides);
  faces->reserve((size_t)rings * sides * 2);
  for (int r = 0; r < rings; ++r) {
    const double u = 2.0 * M_PI * r / rings;
    for (int s = 0; s < sides; ++s) {
      const double v = 2.0 * M_PI * s / sides;
      const double tube = 0.35 + 0.01 * std::sin(37.0 * u) * std::cos(23.0 * v);
      const double radius = 1.0 + tube * std::cos(v);
      positions->push_back({(float)(radius * std::cos(u)), (float)(tube * std::sin(v)), (float)(radius * std::sin(u))});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < sides; ++s) {
      const int a = r * sides + s, b = r * sides + (s + 1) % sides;
      const int c = ((r + 1) % rings) * sides + s, d = ((r + 1) % rings) * sides + (s + 1) % sides;
      faces->push_back({a, c, b});
      faces->push_back({b, c, d});
    }
  }
}

std::string outputDir() {
  const char* dir = std::getenv("TAMINEL_LARGE_MESH_DIR");
  return dir && *dir ? std::string(dir) : makeTempDir("large");
}

// Installs the torus, draws one frame (the writers save the positions as
// last drawn) and gives the 3DS counts of the file written.
Mesh3dsCounts writeTorus3ds(int rings, int sides, const std::string& path) {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeTorus(rings, sides, &positions, &faces);
  setUpTestScreen();
  installTestMesh(positions, faces);
  prepareMesh(meshStore, false, texProjectionSetting());
  renderFrame(meshStore, currentRenderSettings());
  EXPECT_TRUE(save3dsTo(meshStore, path.c_str())) << path;
  const std::string bytes = readFileBytes(path);
  std::vector<uint8_t> image(bytes.begin(), bytes.end());
  image.resize(image.size() + 16);
  return scan3dsCounts(image.data(), bytes.size());
}

TEST(LargeMeshes, DISABLED_TwoMillionFaces3dsInSeveralObjects) {
  const std::string path = outputDir() + "/torus-2m.3ds";
  const Mesh3dsCounts counts = writeTorus3ds(1000, 1000, path);
  EXPECT_TRUE(counts.accepted);
  EXPECT_EQ(counts.faces, 2000000);
  // Vertices shared by faces of two objects are written into both.
  EXPECT_GE(counts.vertices, meshStore.vertexCount);
  std::printf("wrote %s: %d vertices, %d faces\n", path.c_str(), counts.vertices, counts.faces);
}

TEST(LargeMeshes, DISABLED_OneMillionFaces3dsAndAsc) {
  const std::string dir = outputDir();
  const Mesh3dsCounts counts = writeTorus3ds(1000, 500, dir + "/torus-1m.3ds");
  EXPECT_TRUE(counts.accepted);
  EXPECT_EQ(counts.faces, 1000000);
  const std::string asc = dir + "/torus-1m.asc";
  ASSERT_TRUE(saveAscTo(meshStore, asc.c_str()));
  const std::string bytes = readFileBytes(asc);
  std::vector<uint8_t> image(bytes.begin(), bytes.end());
  image.resize(image.size() + 16);
  const AscCounts ascCounts = scanAscCounts(image.data(), bytes.size());
  EXPECT_TRUE(ascCounts.accepted);
  EXPECT_EQ(ascCounts.faces, 1000000);
  EXPECT_EQ(ascCounts.vertices, 500000);
  std::printf("wrote %s and %s: 500000 vertices, 1000000 faces\n", (dir + "/torus-1m.3ds").c_str(), asc.c_str());
}

}  // namespace
