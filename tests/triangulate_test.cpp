// Midpoint subdivision, checked against a reference version of the method
// (linear edge search from the start, one pass over the faces, kept here)
// byte for byte on random meshes and spheres under random views
// and target areas, plus the hand-made cases, the progress text and the
// failed allocations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/mesh_cleanup.h"
#include "meshops/prepare_mesh.h"
#include "meshops/remove_cracks.h"
#include "meshops/triangulate.h"
#include "platform/platform.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/panel_images.h"
#include "shell/settings.h"
#include "tests/test_support.h"

namespace {

// ------------------------------------------------------------ reference

struct Geometry {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

Geometry currentGeometry() {
  Geometry g;
  g.positions.assign(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount);
  g.faces.assign(meshStore.faceVertices, meshStore.faceVertices + meshStore.faceCount);
  return g;
}

// The subdivision as described: midpoints p_b + (p_a - p_b) * 0.5 after the
// old positions; per face a linear search of the edge table from the start
// for each of (a, b), (b, c), (a, c); the midpoints mapped by viewMatrix;
// four slots per face; the slots that are not (0, 0, 0) packed in order.
// (A face whose edge is missing is kept whole.)
Geometry referenceTriangulate() {
  Geometry out;
  out.positions.assign(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount);
  for (int32_t e = 0; e < meshStore.edgeCount; ++e) {
    Vec3 a = meshStore.vertexPositions[meshStore.edgeList[e].lower], b = meshStore.vertexPositions[meshStore.edgeList[e].higher];
    out.positions.push_back({b.x + (a.x - b.x) * 0.5f, b.y + (a.y - b.y) * 0.5f, b.z + (a.z - b.z) * 0.5f});
  }
  auto search = [](int32_t u, int32_t v) -> int32_t {
    if (u > v) std::swap(u, v);
    for (int32_t e = 0; e < meshStore.edgeCount; ++e)
      if (meshStore.edgeList[e].lower == u && meshStore.edgeList[e].higher == v) return meshStore.vertexCount + e;
    return -1;
  };
  float xs[2] = {screen.targetCornerA[0], screen.targetCornerB[0]}, ys[2] = {screen.targetCornerA[1], screen.targetCornerB[1]};
  if (xs[0] > xs[1]) std::swap(xs[0], xs[1]);
  if (ys[0] > ys[1]) std::swap(ys[0], ys[1]);
  float halfW = (float)(screen.viewWidth / 2), halfH = (float)(screen.viewHeight / 2);
  bool posi = buttonOption(buttonTriangulateScope) == 1;
  std::vector<Face> slots(4 * (size_t)meshStore.faceCount, Face{0, 0, 0});
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    Face face = meshStore.faceVertices[f];
    int32_t m[3] = {search(face.a, face.b), search(face.b, face.c), search(face.a, face.c)};
    bool selected = m[0] >= 0 && m[1] >= 0 && m[2] >= 0;
    bool anyNear = false;
    for (int k = 0; k < 3 && selected; ++k) {
      Vec3 point[2] = {out.positions[m[k]], {}}, mapped[2];  // 16-byte reads
      transformPoints(point, mapped, 1, viewTransform.viewMatrix);
      const Vec3& view = mapped[0];
      if (!(view.x >= xs[0] - halfW && view.x < xs[1] - halfW)) selected = false;
      if (!(view.y >= ys[0] - halfH && view.y < ys[1] - halfH)) selected = false;
      if (std::signbit(view.z)) anyNear = true;
    }
    if (posi && !anyNear) selected = false;
    Face* s = &slots[4 * (size_t)f];
    if (selected) {
      s[0] = {face.a, m[0], m[2]};
      s[1] = {m[0], m[1], m[2]};
      s[2] = {m[0], face.b, m[1]};
      s[3] = {m[2], m[1], face.c};
    } else {
      s[0] = face;
    }
  }
  for (const Face& s : slots)
    if (s.a != 0 || s.b != 0 || s.c != 0) out.faces.push_back(s);
  return out;
}

// ------------------------------------------------------------ helpers

template <typename T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// The progress text "TEXT" as showStatus draws it.
bool statusShows(const char* text) {
  std::vector<uint32_t> expected(500 * 30, 0);
  drawText(5, 5, expected.data(), 500, 30, text);
  return std::memcmp(expected.data(), statusBuffer, expected.size() * sizeof(uint32_t)) == 0;
}

class TriangulateTest : public MeshStoreTest {
 protected:
  void SetUp() override {
    MeshStoreTest::SetUp();
    setView(0, 0, 0, 1.0f);
  }

  // viewMatrix as the frame transform builds it.
  static void setView(int x, int y, int z, float zoomFactor) {
    buildRotationMatrix(x, y, z, viewTransform.rotationMatrix);
    std::memcpy(viewTransform.viewMatrix, viewTransform.rotationMatrix, sizeof(viewTransform.viewMatrix));
    scaleMatrix3(viewTransform.viewMatrix, zoomFactor);
  }
  static void setArea(float ax, float ay, float bx, float by) {
    screen.targetCornerA[0] = ax;
    screen.targetCornerA[1] = ay;
    screen.targetCornerB[0] = bx;
    screen.targetCornerB[1] = by;
  }
  static void setScope(int option) { button(buttonTriangulateScope).currentOption = (uint8_t)option; }

  // Installs the mesh and builds its derived arrays (fits it into the unit
  // cube, as the current mesh always is).
  static void prepare(const std::vector<Vec3>& positions, const std::vector<Face>& faces) {
    installTestMesh(positions, faces);
    prepareMesh(meshStore, false, texProjectionSetting());
  }

  // Adds the number of faces refined and kept whole to the tallies.
  void expectMatchesReference(const char* what) {
    int32_t edgesBefore = meshStore.edgeCount, verticesBefore = meshStore.vertexCount, facesBefore = meshStore.faceCount;
    Geometry expected = referenceTriangulate();
    ASSERT_TRUE(triangulate(meshStore, triangulateSetting())) << what;
    EXPECT_EQ(meshStore.vertexCount, verticesBefore + edgesBefore) << what;
    EXPECT_EQ(meshStore.faceCount, (int32_t)expected.faces.size()) << what;
    Geometry now = currentGeometry();
    EXPECT_TRUE(sameBytes(now.positions, expected.positions)) << what;
    EXPECT_TRUE(sameBytes(now.faces, expected.faces)) << what;
    int32_t refined = (meshStore.faceCount - facesBefore) / 3;
    refinedFaces += refined > 0 ? refined : 0;
    keptFaces += facesBefore - (refined > 0 ? refined : 0);
  }

  int64_t refinedFaces = 0, keptFaces = 0;
};

// ------------------------------------------------------------ against the reference

TEST_F(TriangulateTest, RandomMeshesMatchTheReferenceVersion) {
  std::mt19937 random(77);
  // Face counts below four (one worker takes all), not a multiple of four,
  // and larger ones.
  const int sizes[][2] = {{3, 1}, {4, 2}, {5, 3}, {30, 37}, {200, 401}, {1500, 2999}, {6000, 12001}};
  int run = 0;
  for (const auto& size : sizes) {
    for (int variant = 0; variant < 4; ++variant, ++run) {
      std::vector<Vec3> positions;
      std::vector<Face> faces;
      makeRandomMesh(1000 + run, size[0], size[1], &positions, &faces);
      prepare(positions, faces);
      setView((int)(random() % 256), (int)(random() % 256), (int)(random() % 256), screen.viewHeight * 0.4f);
      std::uniform_real_distribution<float> x(-50.0f, screen.viewWidth + 50.0f), y(-50.0f, screen.viewHeight + 50.0f);
      setArea(x(random), y(random), x(random), y(random));
      setScope(variant & 1);
      std::string what = "run " + std::to_string(run);
      expectMatchesReference(what.c_str());
    }
  }
  // The random areas took in some faces and left out others.
  EXPECT_GT(refinedFaces, 1000);
  EXPECT_GT(keptFaces, 1000);
}

TEST_F(TriangulateTest, SpheresMatchTheReferenceVersionOnBothScopes) {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeSphere(5000, &positions, &faces);
  for (int scope = 0; scope < 2; ++scope) {
    for (int area = 0; area < 3; ++area) {
      prepare(positions, faces);
      setView(20 + 40 * area, 7 * area, 100, screen.viewHeight * 0.45f);
      if (area == 0) setArea(7.0f, 7.0f, screen.viewWidth - 7.0f, screen.viewHeight - 7.0f);  // the whole view
      if (area == 1) setArea(screen.viewWidth * 0.5f, screen.viewHeight * 0.2f, screen.viewWidth * 0.3f, screen.viewHeight * 0.7f);
      if (area == 2) setArea(screen.viewWidth * 0.5f, screen.viewHeight * 0.5f, screen.viewWidth * 0.5f + 3, screen.viewHeight * 0.5f + 3);
      setScope(scope);
      std::string what = "scope " + std::to_string(scope) + " area " + std::to_string(area);
      expectMatchesReference(what.c_str());
    }
  }
}

// ------------------------------------------------------------ the cases of the method

TEST_F(TriangulateTest, OneTriangleBecomesFourOverSixVertices) {
  prepare({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {{0, 1, 2}});
  setView(0, 0, 0, 100.0f);
  setArea(0, 0, screen.viewWidth, screen.viewHeight);
  Vec3 p[3] = {meshStore.vertexPositions[0], meshStore.vertexPositions[1], meshStore.vertexPositions[2]};
  ASSERT_TRUE(triangulate(meshStore, triangulateSetting()));
  EXPECT_TRUE(statusShows("Do triangulation .."));
  ASSERT_EQ(meshStore.vertexCount, 6);
  ASSERT_EQ(meshStore.faceCount, 4);
  // Edges (0, 1), (0, 2), (1, 2) give the midpoints 3, 4, 5.
  const Face expected[4] = {{0, 3, 4}, {3, 5, 4}, {3, 1, 5}, {4, 5, 2}};
  EXPECT_EQ(std::memcmp(meshStore.faceVertices, expected, sizeof(expected)), 0);
  auto half = [](Vec3 a, Vec3 b) {
    return Vec3{b.x + (a.x - b.x) * 0.5f, b.y + (a.y - b.y) * 0.5f, b.z + (a.z - b.z) * 0.5f};
  };
  const Vec3 midpoints[3] = {half(p[0], p[1]), half(p[0], p[2]), half(p[1], p[2])};
  EXPECT_EQ(std::memcmp(meshStore.vertexPositions, p, sizeof(p)), 0);
  EXPECT_EQ(std::memcmp(meshStore.vertexPositions + 3, midpoints, sizeof(midpoints)), 0);
}

TEST_F(TriangulateTest, TwoSelectedNeighboursShareTheirCommonMidpoint) {
  prepare({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
  setView(0, 0, 0, 100.0f);
  setArea(0, 0, screen.viewWidth, screen.viewHeight);
  ASSERT_TRUE(triangulate(meshStore, triangulateSetting()));
  // Edges (0,1) (0,2) (1,2) (1,3) (2,3): midpoints 4 .. 8; 1-2 is vertex 6.
  ASSERT_EQ(meshStore.vertexCount, 9);
  ASSERT_EQ(meshStore.faceCount, 8);
  const Face expected[8] = {{0, 4, 5}, {4, 6, 5}, {4, 1, 6}, {5, 6, 2},
                            {2, 6, 8}, {6, 7, 8}, {6, 1, 7}, {8, 7, 3}};
  EXPECT_EQ(std::memcmp(meshStore.faceVertices, expected, sizeof(expected)), 0);
}

// The whole `do triang.` action, as the button runs it.
void subdivisionSequence() {
  ASSERT_TRUE(triangulate(meshStore, triangulateSetting()));
  removeUnusedVertices(meshStore);
  allocateMeshStore(keepGeometry);
  prepareMesh(meshStore, false, texProjectionSetting());
  removeDegenerateFaces(meshStore);
  removeCracks(meshStore);
  removeDegenerateFaces(meshStore);
  allocateMeshStore(keepGeometry);
  prepareMesh(meshStore, false, texProjectionSetting());
}

// One of two neighbours in the area: it becomes four faces, the other is
// split at the shared midpoint into two, six in all, and the square has no
// gap (every inner edge has a face on each side, the outline one).
TEST_F(TriangulateTest, OneOfTwoNeighboursSubdividedLeavesNoGap) {
  prepare({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
  setView(0, 0, 0, 100.0f);
  // Midpoints of the first face at x, y in {-100, 0}; of the second face
  // x or y reaches 100.
  const float cx = (float)screen.viewCenter[0], cy = (float)screen.viewCenter[1];
  setArea(cx - 110, cy - 110, cx + 10, cy + 10);
  subdivisionSequence();
  ASSERT_EQ(meshStore.faceCount, 6);
  EXPECT_EQ(meshStore.vertexCount, 7);
  std::map<std::pair<int32_t, int32_t>, int> uses;
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    const int32_t v[3] = {meshStore.faceVertices[f].a, meshStore.faceVertices[f].b, meshStore.faceVertices[f].c};
    for (int k = 0; k < 3; ++k) ++uses[{std::min(v[k], v[(k + 1) % 3]), std::max(v[k], v[(k + 1) % 3])}];
  }
  float low = meshStore.vertexPositions[0].x, high = meshStore.vertexPositions[3].x;  // the fit keeps a square
  auto side = [&](float u, float v) { return u == v && (u == low || u == high); };
  int outline = 0;
  for (const auto& [edge, count] : uses) {
    Vec3 a = meshStore.vertexPositions[edge.first], b = meshStore.vertexPositions[edge.second];
    bool onOutline = side(a.x, b.x) || side(a.y, b.y);
    EXPECT_EQ(count, onOutline ? 1 : 2) << edge.first << "-" << edge.second;
    outline += onOutline;
  }
  EXPECT_EQ(outline, 6);
  // All six keep the orientation of the square (normals towards +z).
  for (int32_t f = 0; f < meshStore.faceCount; ++f) EXPECT_GT(meshStore.faceNormals[f].z, 0.0f) << f;
}

TEST_F(TriangulateTest, SubdividedTriangleAfterTheCleanUpHasFourFacesOverSixVertices) {
  prepare({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {{0, 1, 2}});
  setArea(0, 0, screen.viewWidth, screen.viewHeight);
  setView(0, 0, 0, 100.0f);
  subdivisionSequence();
  EXPECT_EQ(meshStore.faceCount, 4);
  EXPECT_EQ(meshStore.vertexCount, 6);
  EXPECT_EQ(meshStore.edgeCount, 9);
}

// The target area tests each midpoint on screen in half-open ranges: with
// the view centre at the origin, an area whose right side lies exactly on a
// midpoint's x leaves that face out; one pixel more takes it in.
TEST_F(TriangulateTest, TheAreaIsHalfOpenAndCornersMayComeInAnyOrder) {
  const float cx = (float)screen.viewCenter[0], cy = (float)screen.viewCenter[1];
  struct Case {
    float ax, ay, bx, by;
    int32_t faces;
  } cases[] = {
      {cx - 100, cy - 100, cx + 100, cy + 100, 4},   // all midpoints inside
      {cx + 100, cy + 100, cx - 100, cy - 100, 4},   // corners swapped
      {cx - 100, cy - 100, cx + 50, cy + 100, 1},    // x = 50 (midpoint of 1-2) on the open side
      {cx - 100, cy - 100, cx + 51, cy + 100, 4},
      {cx - 50, cy - 100, cx + 100, cy + 100, 4},    // x = -50 on the closed side
      {cx - 49, cy - 100, cx + 100, cy + 100, 1},
      {cx - 100, cy - 100, cx + 100, cy - 100, 1},   // empty area
  };
  for (const Case& c : cases) {
    // The corners put back after the fit: midpoints at x = -50, 0 and 50
    // pixels from the centre.
    const std::vector<Vec3> corners = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    prepare(corners, {{0, 1, 2}});
    std::memcpy(meshStore.vertexPositions, corners.data(), sizeof(Vec3) * 3);
    setView(0, 0, 0, 100.0f);
    setArea(c.ax, c.ay, c.bx, c.by);
    ASSERT_TRUE(triangulate(meshStore, triangulateSetting()));
    EXPECT_EQ(meshStore.faceCount, c.faces) << c.ax << " " << c.bx;
  }
}

TEST_F(TriangulateTest, NearSideScopeRefinesOnlyFacesWithANearMidpoint) {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeSphere(2000, &positions, &faces);
  int32_t results[2], before = 0;
  for (int scope = 0; scope < 2; ++scope) {
    prepare(positions, faces);
    setView(30, 60, 0, screen.viewHeight * 0.4f);
    setArea(0, 0, screen.viewWidth, screen.viewHeight);
    setScope(scope);
    before = meshStore.faceCount;
    ASSERT_TRUE(triangulate(meshStore, triangulateSetting()));
    results[scope] = meshStore.faceCount;
    if (scope == 0) {
      EXPECT_EQ(meshStore.faceCount, 4 * before);
    }
  }
  // A refined face adds three faces. About half of a closed sphere lies on
  // the near side (a little more: faces across the outline count too).
  int32_t refined = (results[1] - before) / 3;
  EXPECT_EQ((results[1] - before) % 3, 0);
  EXPECT_GE(refined, before / 2);
  EXPECT_LT(refined, before * 6 / 10);
}

TEST_F(TriangulateTest, DeletedFacesDisappearAndAnEmptyAreaChangesNoFace) {
  std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  std::vector<Face> faces = {{0, 1, 2}, {0, 0, 0}, {2, 1, 3}, {0, 0, 0}};
  prepare(positions, faces);
  setView(0, 0, 0, 100.0f);
  setArea(-500, -500, -400, -400);  // off the view: selects nothing
  int32_t vertices = meshStore.vertexCount, edges = meshStore.edgeCount;
  ASSERT_TRUE(triangulate(meshStore, triangulateSetting()));
  EXPECT_EQ(meshStore.vertexCount, vertices + edges);  // the midpoints are added, unused
  ASSERT_EQ(meshStore.faceCount, 2);
  EXPECT_EQ(std::memcmp(meshStore.faceVertices, &faces[0], sizeof(Face)), 0);
  EXPECT_EQ(std::memcmp(meshStore.faceVertices + 1, &faces[2], sizeof(Face)), 0);
  // Slots after the packed faces hold no stale faces.
  for (int32_t s = meshStore.faceCount; s < 4 * 4; ++s) EXPECT_EQ(meshStore.faceVertices[s].a | meshStore.faceVertices[s].b | meshStore.faceVertices[s].c, 0);
}

// The table of edge runs is scratch: without it the lookup bisects the
// whole edge table, silently, with the same result.
TEST_F(TriangulateTest, WithoutTheRunTableTheResultIsTheSame) {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeRandomMesh(4242, 900, 2500, &positions, &faces);
  prepare(positions, faces);
  setView(40, 80, 120, screen.viewHeight * 0.4f);
  setArea(100, 50, screen.viewWidth - 200, screen.viewHeight - 100);
  pageAllocFailAfter(3);
  testing::internal::CaptureStderr();
  expectMatchesReference("without run table");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  pageAllocFailAfter(0);
}

// Either new array failing: the message once, the mesh as it was.
TEST_F(TriangulateTest, WithoutMemoryTheMeshStaysAsItWas) {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeSphere(500, &positions, &faces);
  for (int failing : {1, 2}) {
    prepare(positions, faces);
    setArea(0, 0, screen.viewWidth, screen.viewHeight);
    Geometry before = currentGeometry();
    Vec3* positionArray = meshStore.vertexPositions;
    Face* faceArray = meshStore.faceVertices;
    int32_t counts[3] = {meshStore.vertexCount, meshStore.faceCount, meshStore.edgeCount};
    pageAllocFailAfter(failing);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(triangulate(meshStore, triangulateSetting()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n");
    pageAllocFailAfter(0);
    EXPECT_EQ(meshStore.vertexPositions, positionArray);
    EXPECT_EQ(meshStore.faceVertices, faceArray);
    EXPECT_EQ(meshStore.vertexCount, counts[0]);
    EXPECT_EQ(meshStore.faceCount, counts[1]);
    EXPECT_EQ(meshStore.edgeCount, counts[2]);
    Geometry now = currentGeometry();
    EXPECT_TRUE(sameBytes(now.positions, before.positions));
    EXPECT_TRUE(sameBytes(now.faces, before.faces));
  }
}

}  // namespace
