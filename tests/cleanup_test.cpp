// Removal of unused vertices and of degenerate faces, checked byte for byte
// against reference versions kept here: a scan of all
// face indices for every vertex to build the list of used vertices, a scan
// of all face indices for every list record to renumber them, and the
// marking and packing of degenerate faces. Random meshes with unused
// vertices, degenerate and deleted (0, 0, 0) faces; then the small cases.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/mesh_cleanup.h"
#include "platform/platform.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/panel_images.h"
#include "tests/test_support.h"

namespace {

// ------------------------------------------------------------ reference

struct ReferenceRecord {
  float x, y, z;
  int32_t index;
};

// Returns the kept count; rewrites positions and faces like the operation.
int32_t referenceRemoveUnused(std::vector<Face>* faces, std::vector<Vec3>* positions) {
  int32_t* corners = reinterpret_cast<int32_t*>(faces->data());
  const size_t cornerTotal = faces->size() * 3;
  std::vector<ReferenceRecord> work;
  for (int32_t v = 0; v < (int32_t)positions->size(); ++v) {
    bool used = false;
    for (size_t i = 0; i < cornerTotal; ++i)
      if (corners[i] == v) used = true;
    if (used) work.push_back({(*positions)[v].x, (*positions)[v].y, (*positions)[v].z, v});
  }
  for (int32_t k = 0; k < (int32_t)work.size(); ++k)
    for (size_t i = 0; i < cornerTotal; ++i)
      if (corners[i] == work[k].index) corners[i] = k;
  for (size_t k = 0; k < work.size(); ++k) (*positions)[k] = {work[k].x, work[k].y, work[k].z};
  return (int32_t)work.size();
}

std::vector<Face> referenceRemoveDegenerate(std::vector<Face> faces) {
  for (Face& f : faces)
    if (f.a == f.b || f.b == f.c || f.a == f.c) f = {-1, -1, -1};
  std::vector<Face> out;
  for (const Face& f : faces)
    if (f.a != -1) out.push_back(f);
  return out;
}

// ------------------------------------------------------------ fixture

class CleanupTest : public MeshStoreTest {
 protected:

  // Runs the operation on the installed mesh and returns the vertex count it leaves.
  int32_t removeUnused() {
    removeUnusedVertices(meshStore);
    return meshStore.vertexCount;
  }

  std::vector<Face> facesNow() const { return std::vector<Face>(meshStore.faceVertices, meshStore.faceVertices + meshStore.faceCount); }
};

bool sameBytes(const void* a, const void* b, size_t bytes) { return bytes == 0 || std::memcmp(a, b, bytes) == 0; }

// Faces that name only some of the vertices: a random subset, with runs of
// unused vertices at the start, in the middle and at the end.
void makeSparseMesh(uint32_t seed, int vertices, int faces, std::vector<Vec3>* positions, std::vector<Face>* out) {
  makeRandomMesh(seed, vertices, faces, positions, out);
  std::mt19937 random(seed * 7 + 1);
  std::vector<int32_t> usable;
  for (int32_t v = 0; v < vertices; ++v)
    if (v > vertices / 10 && v < vertices * 9 / 10 && random() % 3 != 0) usable.push_back(v);
  if (usable.empty()) usable.push_back(vertices / 2);
  for (Face& f : *out) {
    if (f.a == 0 && f.b == 0 && f.c == 0) continue;  // deleted faces keep vertex 0 in use
    f = {usable[f.a % usable.size()], usable[f.b % usable.size()], usable[f.c % usable.size()]};
  }
}

// ------------------------------------------------------------ unused vertices

TEST_F(CleanupTest, RandomMeshesMatchTheReference) {
  struct Shape {
    uint32_t seed;
    int vertices, faces;
  };
  for (const Shape& shape : {Shape{1, 50, 20}, Shape{2, 3000, 1000}, Shape{3, 2000, 4000}, Shape{4, 1, 1},
                             Shape{5, 5000, 300}}) {
    SCOPED_TRACE(shape.seed);
    std::vector<Vec3> positions;
    std::vector<Face> faces;
    makeSparseMesh(shape.seed, shape.vertices, shape.faces, &positions, &faces);
    installTestMesh(positions, faces);
    const int32_t expected = referenceRemoveUnused(&faces, &positions);
    EXPECT_EQ(removeUnused(), expected);
    EXPECT_TRUE(sameBytes(meshStore.vertexPositions, positions.data(), (size_t)expected * sizeof(Vec3)));
    EXPECT_TRUE(sameBytes(meshStore.faceVertices, faces.data(), faces.size() * sizeof(Face)));
  }
}

TEST_F(CleanupTest, UnusedVerticesCases) {
  struct Case {
    const char* name;
    int vertices;
    std::vector<Face> faces;
    std::vector<int32_t> keptOldIndices;
    std::vector<Face> expectedFaces;
  };
  const Case cases[] = {
      {"all used", 4, {{0, 1, 2}, {2, 1, 3}}, {0, 1, 2, 3}, {{0, 1, 2}, {2, 1, 3}}},
      {"0 and 2 unused", 5, {{1, 3, 4}, {4, 3, 1}}, {1, 3, 4}, {{0, 1, 2}, {2, 1, 0}}},
      {"a deleted face keeps vertex 0", 4, {{0, 0, 0}, {3, 2, 3}}, {0, 2, 3}, {{0, 0, 0}, {2, 1, 2}}},
      {"no faces", 3, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vec3> positions;
    for (int v = 0; v < c.vertices; ++v) positions.push_back({(float)v, 0.5f * (float)v, -1.0f});
    installTestMesh(positions, c.faces);
    ASSERT_EQ(removeUnused(), (int32_t)c.keptOldIndices.size());
    for (size_t k = 0; k < c.keptOldIndices.size(); ++k)
      EXPECT_TRUE(sameBytes(&meshStore.vertexPositions[k], &positions[c.keptOldIndices[k]], sizeof(Vec3))) << k;
    EXPECT_TRUE(sameBytes(meshStore.faceVertices, c.expectedFaces.data(), c.expectedFaces.size() * sizeof(Face)));
  }
}

TEST_F(CleanupTest, MemoryFailLeavesTheMeshUnchanged) {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeSparseMesh(9, 300, 100, &positions, &faces);
  installTestMesh(positions, faces);
  pageAllocFailAfter(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(removeUnused(), 300);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n");
  EXPECT_TRUE(sameBytes(meshStore.vertexPositions, positions.data(), positions.size() * sizeof(Vec3)));
  EXPECT_TRUE(sameBytes(meshStore.faceVertices, faces.data(), faces.size() * sizeof(Face)));
}

TEST_F(CleanupTest, ShowsItsProgressText) {
  installTestMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  fillWords(statusBuffer, 500 * 30, 0);
  removeUnused();
  std::vector<uint32_t> expected(500 * 30, 0);
  drawText(5, 5, expected.data(), 500, 30, "Remove unused vertices ..");
  EXPECT_TRUE(sameBytes(expected.data(), statusBuffer, expected.size() * sizeof(uint32_t)));
}

// ------------------------------------------------------------ degenerate faces

TEST_F(CleanupTest, DegenerateFacesAreDroppedInOrder) {
  const std::vector<Face> faces = {{3, 3, 5}, {1, 2, 3}, {0, 0, 0}, {4, 5, 4}, {2, 1, 0}, {5, 4, 4}, {0, 4, 5}};
  installTestMesh(std::vector<Vec3>(6, Vec3{0, 0, 0}), faces);
  removeDegenerateFaces(meshStore);
  const std::vector<Face> expected = {{1, 2, 3}, {2, 1, 0}, {0, 4, 5}};
  EXPECT_EQ(meshStore.faceCount, 3);
  EXPECT_TRUE(sameBytes(meshStore.faceVertices, expected.data(), expected.size() * sizeof(Face)));

  for (uint32_t seed : {11u, 12u}) {
    std::vector<Vec3> positions;
    std::vector<Face> random;
    makeRandomMesh(seed, 40, 3000, &positions, &random);
    installTestMesh(positions, random);
    removeDegenerateFaces(meshStore);
    EXPECT_EQ(facesNow().size(), referenceRemoveDegenerate(random).size());
    std::vector<Face> reference = referenceRemoveDegenerate(random);
    EXPECT_TRUE(sameBytes(meshStore.faceVertices, reference.data(), reference.size() * sizeof(Face)));
  }
}

}  // namespace
