// The built-in heart and tetrahedron and the `cur object` choice: counts,
// table spot checks, re-created arrays when switching, the "file" object
// rebuilt from the kept file bytes, and the current mesh kept when memory
// runs out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mesh/builtin_objects.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "meshops/object_actions.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "shell/buttons.h"
#include "shell/settings.h"
#include "tests/test_support.h"

namespace {

// Owns byte copies of the store's counts and arrays, so a snapshot stays valid after a later
// switch frees or refills the arrays it was taken from.
struct MeshSnapshot {
  int32_t vertices, faces, edges;
  std::string positions, triangles, edgeRecords, normals, texCoords;
  // Compares floats by their bytes, not by value: a rebuilt mesh must match bit for bit, and 0.0
  // and -0.0 would count as different.
  bool operator==(const MeshSnapshot&) const = default;
};

MeshSnapshot snapshot() {
  // A null array becomes an empty string, so a snapshot can be taken before an array exists.
  auto bytes = [](const void* p, size_t n) { return p ? std::string((const char*)p, n) : std::string(); };
  // Lengths come from the counts, not the capacities, so spare bytes behind the used part don't
  // matter. A tetrahedron gives 4 * 12 = 48 bytes of positions and 6 * 8 = 48 of edges.
  return {meshStore.vertexCount,
          meshStore.faceCount,
          meshStore.edgeCount,
          bytes(meshStore.vertexPositions, (size_t)meshStore.vertexCount * 12),
          bytes(meshStore.faceVertices, (size_t)meshStore.faceCount * 12),
          bytes(meshStore.edgeList, (size_t)meshStore.edgeCount * 8),
          bytes(meshStore.vertexNormals, (size_t)meshStore.vertexCount * 12),
          bytes(meshStore.vertexTexCoords, (size_t)meshStore.vertexCount * 4)};
}

// Goes through the button as the program does: 0 is the file mesh, 1 the heart, 2 the tetrahedron.
// The option is stored first because the build call reads it back from the button.
void chooseObject(int option) {
  button(buttonCurrentObject).currentOption = (uint8_t)option;
  buildCurrentObject(meshStore, buttonOption(buttonCurrentObject), texProjectionSetting());
}

// Keeps the torus sample's bytes as the start-up mesh file.
void keepSampleAsMeshFile() {
  uint8_t* data = nullptr;
  size_t size = 0;
  // A failed ASSERT leaves only this helper; the calling test carries on and has to notice the
  // missing data itself.
  ASSERT_TRUE(readWholeFile((std::string(sourceDir) + "/samples/torus.3ds").c_str(), &data, &size));
  // The pointer is handed over, not copied, so the buffer must not be freed here: choosing option
  // 0 later rebuilds the mesh from it.
  meshFiles.loaded.data = data;
  meshFiles.loaded.size = size;
  meshFiles.loaded.kind = threeDs;
}

class BuiltinObjects : public ::testing::Test {
 protected:
  void SetUp() override { setUpTestScreen(800, 500); }
  void TearDown() override {
    // Disarms the allocation failure even when an ASSERT left a test early, so it can't hit the
    // next one.
    pageAllocFailAfter(0);
    resetButtonTable();
  }
};

TEST_F(BuiltinObjects, CountsAndEdgesAfterPreparation) {
  // An edge count of -1 means it is not checked. The tetrahedron's 6 follows from 4 faces * 3
  // sides, each shared by two faces.
  struct Case {
    int option;
    int32_t vertices, faces, edges;
  } cases[] = {{2, 4, 4, 6}, {1, 76, 112, -1}};
  for (const Case& c : cases) {
    chooseObject(c.option);
    EXPECT_EQ(meshStore.vertexCount, c.vertices) << c.option;
    EXPECT_EQ(meshStore.faceCount, c.faces) << c.option;
    if (c.edges >= 0) {
      EXPECT_EQ(meshStore.edgeCount, c.edges) << c.option;
    }
    for (int32_t f = 0; f < meshStore.faceCount; ++f) {
      for (int32_t index : {meshStore.faceVertices[f].a, meshStore.faceVertices[f].b, meshStore.faceVertices[f].c}) {
        ASSERT_GE(index, 0);
        ASSERT_LT(index, meshStore.vertexCount);
      }
    }
    // Fitted by prepareMesh: the largest half-extent spans -1 .. 1.
    float lo = 0, hi = 0;
    for (int32_t v = 0; v < meshStore.vertexCount; ++v)
      for (float x : {meshStore.vertexPositions[v].x, meshStore.vertexPositions[v].y, meshStore.vertexPositions[v].z}) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    EXPECT_NEAR(lo, -1.0f, 1e-3f) << c.option;
    EXPECT_NEAR(hi, 1.0f, 1e-3f) << c.option;
  }
}

TEST_F(BuiltinObjects, TablesAreWrittenUnfitted) {
  // Calls the loader directly, without prepareMesh, so the raw table values can be compared
  // exactly.
  ASSERT_TRUE(loadTetrahedron(meshStore));
  const Vec3 tetrahedron[] = {{-1, -1, 1}, {1, -1, 1}, {0, 1, 0}, {0, -1, -1}};
  const Face tetrahedronFaces[] = {{0, 1, 2}, {2, 3, 0}, {2, 1, 3}, {1, 0, 3}};
  EXPECT_EQ(std::memcmp(meshStore.vertexPositions, tetrahedron, sizeof tetrahedron), 0);
  EXPECT_EQ(std::memcmp(meshStore.faceVertices, tetrahedronFaces, sizeof tetrahedronFaces), 0);

  ASSERT_TRUE(loadHeart(meshStore));
  struct VertexCase {
    int index;
    Vec3 p;
  } vertices[] = {{0, {125, 175, 0}},   {12, {175, 250, -20}}, {25, {175, 150, 0}}, {39, {250, 250, 40}},
                  {51, {175, 150, 20}}, {52, {50, 250, -25}},  {71, {75, 260, 103}}, {75, {150, 240, -125}}};
  for (const VertexCase& c : vertices) {
    EXPECT_EQ(meshStore.vertexPositions[c.index].x, c.p.x) << c.index;
    EXPECT_EQ(meshStore.vertexPositions[c.index].y, c.p.y) << c.index;
    EXPECT_EQ(meshStore.vertexPositions[c.index].z, c.p.z) << c.index;
  }
  struct FaceCase {
    int index;
    Face f;
  } faces[] = {{0, {1, 0, 12}}, {13, {8, 7, 13}}, {47, {44, 45, 46}}, {93, {14, 40, 51}}, {111, {69, 62, 75}}};
  // Corners are compared in order, so a face with the right vertices but a flipped winding fails.
  for (const FaceCase& c : faces) {
    EXPECT_EQ(meshStore.faceVertices[c.index].a, c.f.a) << c.index;
    EXPECT_EQ(meshStore.faceVertices[c.index].b, c.f.b) << c.index;
    EXPECT_EQ(meshStore.faceVertices[c.index].c, c.f.c) << c.index;
  }
  // The two outlines are the same shape 20 apart in z.
  for (int i = 0; i < 12; ++i) {
    // Front vertex i pairs with vertex 26 + i. The table above shows the same step further on: 25
    // is at z 0 and 51 at z 20.
    EXPECT_EQ(meshStore.vertexPositions[i].x, meshStore.vertexPositions[26 + i].x) << i;
    EXPECT_EQ(meshStore.vertexPositions[i].y, meshStore.vertexPositions[26 + i].y) << i;
    EXPECT_EQ(meshStore.vertexPositions[i].z + 20.0f, meshStore.vertexPositions[26 + i].z) << i;
  }
  // Every vertex is used by some face.
  std::vector<bool> used(heartVertexCount);
  for (int32_t f = 0; f < meshStore.faceCount; ++f) used[meshStore.faceVertices[f].a] = used[meshStore.faceVertices[f].b] = used[meshStore.faceVertices[f].c] = true;
  for (int i = 0; i < heartVertexCount; ++i) EXPECT_TRUE(used[i]) << i;
}

TEST_F(BuiltinObjects, SwitchingReCreatesTheArraysForTheNewCounts) {
  chooseObject(2);
  // Equality, not "at least": a switch must size the arrays for the new object, not keep larger
  // ones.
  EXPECT_EQ(meshStore.vertexPositionsCapacity, vertexPositionsBytes(4));
  EXPECT_EQ(meshStore.faceVerticesCapacity, faceVerticesBytes(4));
  chooseObject(1);
  EXPECT_EQ(meshStore.vertexPositionsCapacity, vertexPositionsBytes(76));
  EXPECT_EQ(meshStore.faceVerticesCapacity, faceVerticesBytes(112));
  // The edge list is sized from the face count, hence 112 here and not a number of edges.
  EXPECT_EQ(meshStore.edgeListCapacity, edgeListBytes(112));
  const MeshSnapshot heart = snapshot();
  chooseObject(2);
  chooseObject(1);
  EXPECT_TRUE(snapshot() == heart) << "the heart is the same whatever came before";
}

TEST_F(BuiltinObjects, FileRestoresTheLoadedMesh) {
  keepSampleAsMeshFile();
  ASSERT_TRUE(buildMeshFromFileData(meshStore));
  prepareMesh(meshStore, false, texProjectionSetting());
  const MeshSnapshot file = snapshot();
  // Guards the final comparison, since two empty snapshots would also be equal.
  EXPECT_EQ(file.vertices, 2048);
  chooseObject(1);
  EXPECT_EQ(meshStore.vertexCount, 76);
  chooseObject(0);
  EXPECT_TRUE(snapshot() == file);
}

TEST_F(BuiltinObjects, MemoryFailureKeepsTheCurrentMesh) {
  // Two geometry arrays, then the seven derived ones: each failing in turn.
  for (int failing = 1; failing <= 9; ++failing) {
    // Each round starts from a freshly built tetrahedron, because the previous one ended with the
    // heart.
    chooseObject(2);
    const MeshSnapshot tetrahedron = snapshot();
    testing::internal::CaptureStderr();
    // Armed only after the tetrahedron is complete, so the count starts at the heart's first
    // allocation. With 3, both geometry arrays succeed and the first derived one fails, yet the
    // old mesh must still be whole.
    pageAllocFailAfter(failing);
    chooseObject(1);
    pageAllocFailAfter(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n") << failing;
    EXPECT_TRUE(snapshot() == tetrahedron) << failing;
    // The retry shows that the failed attempt left nothing behind that blocks a later switch.
    chooseObject(1);
    EXPECT_EQ(meshStore.vertexCount, 76) << "works again once memory is there";
  }
}

}  // namespace
