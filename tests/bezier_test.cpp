// Bezier surfaces: the patch tessellation against a plain double-precision
// evaluation of the Bernstein sums, the patch tables, the welded teapot,
// teacup and teaspoon (counts, open borders, same bytes on every build), the
// dragged control point, `Norm. care`, "off" and memory failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mesh/bezier_data.h"
#include "mesh/bezier_state.h"
#include "meshops/bezier_surface.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "meshops/object_actions.h"
#include "meshops/remove_redundant_vertices.h"
#include "platform/platform.h"
#include "render/startup_images.h"
#include "core/vecmath.h"
#include "shell/buttons.h"
#include "shell/settings.h"
#include "tests/test_support.h"

namespace {

struct MeshSnapshot {
  int32_t vertices, faces, edges;
  std::string positions, triangles, edgeRecords, faceNormalBytes, normals, texCoords;
  bool operator==(const MeshSnapshot&) const = default;
};

MeshSnapshot snapshot() {
  auto bytes = [](const void* p, size_t n) { return p ? std::string((const char*)p, n) : std::string(); };
  return {meshStore.vertexCount,
          meshStore.faceCount,
          meshStore.edgeCount,
          bytes(meshStore.vertexPositions, (size_t)meshStore.vertexCount * 12),
          bytes(meshStore.faceVertices, (size_t)meshStore.faceCount * 12),
          bytes(meshStore.edgeList, (size_t)meshStore.edgeCount * 8),
          bytes(meshStore.faceNormals, (size_t)meshStore.faceCount * 12),
          bytes(meshStore.vertexNormals, (size_t)meshStore.vertexCount * 12),
          bytes(meshStore.vertexTexCoords, (size_t)meshStore.vertexCount * 4)};
}

// Number of faces using each undirected edge.
std::map<std::pair<int32_t, int32_t>, int> edgeUses() {
  std::map<std::pair<int32_t, int32_t>, int> uses;
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    const int32_t c[3] = {meshStore.faceVertices[f].a, meshStore.faceVertices[f].b, meshStore.faceVertices[f].c};
    for (int k = 0; k < 3; ++k) {
      int32_t a = c[k], b = c[(k + 1) % 3];
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  }
  return uses;
}

// The surface point by the formula in double precision.
Vec3 bernsteinPoint(const Vec3* p, double u, double v) {
  auto weights = [](double t, double w[4]) {
    w[0] = (1 - t) * (1 - t) * (1 - t);
    w[1] = 3 * (1 - t) * (1 - t) * t;
    w[2] = 3 * (1 - t) * t * t;
    w[3] = t * t * t;
  };
  double wu[4], wv[4];
  weights(u, wu);
  weights(v, wv);
  double x = 0, y = 0, z = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double w = wu[i] * wv[j];
      x += w * p[4 * i + j].x;
      y += w * p[4 * i + j].y;
      z += w * p[4 * i + j].z;
    }
  return {(float)x, (float)y, (float)z};
}

class Bezier : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpTestScreen(800, 500);
    prepareOneTimeTables();
  }
  void TearDown() override {
    pageAllocFailAfter(0);
    resetButtonTable();
  }
};

TEST_F(Bezier, PatchPointsFollowTheBernsteinSums) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
  const float step = approxReciprocal1(8.0f);
  for (int trial = 0; trial < 20; ++trial) {
    Vec3 control[17] = {};
    for (int k = 0; k < 16; ++k) control[k] = {coordinate(random), coordinate(random), coordinate(random)};
    std::vector<Vec3> vertices(81 + 2);
    std::vector<Face> faces(128);
    const PatchCounts counts = tessellatePatch(control, 8, 8, vertices.data(), faces.data());
    ASSERT_EQ(counts.vertices, 81);
    ASSERT_EQ(counts.faces, 128);
    // u, v = 0 gives P[0] exactly.
    EXPECT_EQ(vertices[0].x, control[0].x);
    EXPECT_EQ(vertices[0].y, control[0].y);
    EXPECT_EQ(vertices[0].z, control[0].z);
    // Row r, column c at v = r dv, u = c du (u with i, v with j).
    for (int r = 0; r <= 8; ++r)
      for (int c = 0; c <= 8; ++c) {
        const Vec3 expected = bernsteinPoint(control, c * (double)step, r * (double)step);
        const Vec3& got = vertices[r * 9 + c];
        ASSERT_NEAR(got.x, expected.x, 2e-6f) << r << " " << c;
        ASSERT_NEAR(got.y, expected.y, 2e-6f) << r << " " << c;
        ASSERT_NEAR(got.z, expected.z, 2e-6f) << r << " " << c;
      }
    // The far corners fall short of P[12] (u = 1), P[3] (v = 1) and P[15]
    // only by the step's error.
    for (auto [vertex, point] : {std::pair{8, 12}, std::pair{72, 3}, std::pair{80, 15}}) {
      EXPECT_NEAR(vertices[vertex].x, control[point].x, 5e-3f);
      EXPECT_NEAR(vertices[vertex].z, control[point].z, 5e-3f);
    }
  }
}

TEST_F(Bezier, PatchFacesCoverTheGridConsistently) {
  Vec3 control[17] = {};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) control[4 * i + j] = {(float)i, (float)j, 0.0f};
  std::vector<Vec3> vertices(81 + 2);
  std::vector<Face> faces(128);
  tessellatePatch(control, 8, 8, vertices.data(), faces.data());
  EXPECT_EQ(faces[0].a, 0);
  EXPECT_EQ(faces[0].b, 9);
  EXPECT_EQ(faces[0].c, 1);
  EXPECT_EQ(faces[1].a, 9);
  EXPECT_EQ(faces[1].b, 10);
  EXPECT_EQ(faces[1].c, 1);
  EXPECT_EQ(faces[127].a, 7 * 9 + 7 + 9);
  // A flat patch: every triangle has the same turning sense and the two of a
  // quad together cover it.
  double area = 0;
  for (const Face& f : faces) {
    const Vec3 &a = vertices[f.a], &b = vertices[f.b], &c = vertices[f.c];
    const double cross = (double)(b.x - a.x) * (c.y - a.y) - (double)(b.y - a.y) * (c.x - a.x);
    EXPECT_LT(cross, 0.0);
    area -= cross / 2;
  }
  const double side = vertices[80].x - vertices[0].x;
  EXPECT_NEAR(area, side * side, 1e-4);
}

TEST_F(Bezier, PatchTablesAreZeroBasedOnceAndInRange) {
  prepareOneTimeTables();  // a second call converts nothing
  struct Case {
    BezierSurface surface;
    int32_t points, patches;
  } cases[] = {{bezierTeapot, 306, 32}, {bezierTeacup, 251, 26}, {bezierTeaspoon, 256, 16}};
  for (const Case& c : cases) {
    selectBezierSurface(bezier, c.surface);
    EXPECT_EQ(bezier.bezierControlPointCount, c.points);
    EXPECT_EQ(bezier.bezierPatchCount, c.patches);
    const auto [lo, hi] = std::minmax_element(bezier.bezierPatchIndices, bezier.bezierPatchIndices + 16 * c.patches);
    EXPECT_EQ(*lo, 0) << c.surface;
    EXPECT_EQ(*hi, c.points - 1) << c.surface;
  }
  // The teapot's first patch, the rim: published points 1..16.
  selectBezierSurface(bezier, bezierTeapot);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(bezier.bezierPatchIndices[k], k);
  EXPECT_EQ(bezier.bezierControlPoints[1].y, -0.784f);
}

TEST_F(Bezier, TeapotIsTessellatedPerPatchThenWelded) {
  ASSERT_TRUE(buildBezierSurface(meshStore, bezier, bezierTeapot, texProjectionSetting()));
  const MeshSnapshot built = snapshot();
  // The same from the (fitted) control points by hand: 32 x 81 vertices and
  // 32 x 128 faces, then the weld.
  std::vector<Vec3> positions(32 * 81 + 2);
  std::vector<Face> faces(32 * 128);
  for (int p = 0; p < 32; ++p) {
    Vec3 control[17] = {};
    for (int k = 0; k < 16; ++k) control[k] = bezier.bezierControlPoints[bezier.bezierPatchIndices[16 * p + k]];
    tessellatePatch(control, 8, 8, &positions[81 * p], &faces[128 * p]);
    for (int f = 0; f < 128; ++f) {
      faces[128 * p + f].a += 81 * p;
      faces[128 * p + f].b += 81 * p;
      faces[128 * p + f].c += 81 * p;
    }
  }
  positions.resize(32 * 81);
  EXPECT_EQ(positions.size(), 2592u);
  EXPECT_EQ(faces.size(), 4096u);
  installTestMesh(positions, faces);
  removeRedundantVertices(meshStore, 0.0009f, normalCareSetting());
  EXPECT_EQ(meshStore.vertexCount, built.vertices);
  EXPECT_EQ(meshStore.faceCount, built.faces);
  EXPECT_EQ(std::string((const char*)meshStore.vertexPositions, (size_t)meshStore.vertexCount * 12), built.positions);
  EXPECT_EQ(std::string((const char*)meshStore.faceVertices, (size_t)meshStore.faceCount * 12), built.triangles);
  EXPECT_LT(built.vertices, 2592);
  EXPECT_LT(built.faces, 4096) << "the triangles at the poles collapse";
}

TEST_F(Bezier, WeldedSurfacesAreOpenOnlyWhereTheDataIs) {
  // Border edges (used by one face) lie only on the open patch borders of the
  // published data, 8 edges each: the teapot's pot lip and lid edge (8), the
  // handle's and spout's ends at the body (6) and the spout opening (2); the
  // cup's inside bottom and foot circles (4 + 4) and handle ends (4). The
  // spoon's tips do not close in the data (tiny loops at the bowl tip, a gap
  // at the handle end); 14 edges stay open there. The welded counts are those
  // of the weld done pairwise as described, vertex by vertex.
  struct Case {
    BezierSurface surface;
    int32_t vertices, faces;
    int borderEdges;
  } cases[] = {{bezierTeapot, 2081, 4032, 8 * 16}, {bezierTeacup, 1711, 3328, 8 * 12}, {bezierTeaspoon, 1024, 2032, 14}};
  for (const Case& c : cases) {
    ASSERT_TRUE(buildBezierSurface(meshStore, bezier, c.surface, texProjectionSetting()));
    EXPECT_EQ(meshStore.vertexCount, c.vertices) << c.surface;
    EXPECT_EQ(meshStore.faceCount, c.faces) << c.surface;
    int border = 0, overused = 0;
    const auto uses = edgeUses();
    for (const auto& [edge, n] : uses) {
      border += n == 1;
      overused += n > 2;
    }
    EXPECT_EQ(border, c.borderEdges) << c.surface;
    EXPECT_EQ(overused, 0) << c.surface;
    EXPECT_EQ((int)uses.size(), meshStore.edgeCount) << c.surface;
  }
}

TEST_F(Bezier, ControlPointsAreFittedAndRebuildsGiveTheSameBytes) {
  ASSERT_TRUE(buildBezierSurface(meshStore, bezier, bezierTeapot, texProjectionSetting()));
  const MeshSnapshot first = snapshot();
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (int32_t i = 0; i < bezier.bezierControlPointCount; ++i) {
    const float p[3] = {bezier.bezierControlPoints[i].x, bezier.bezierControlPoints[i].y, bezier.bezierControlPoints[i].z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  EXPECT_NEAR(lo[0], -1.0f, 1e-3f) << "x is the teapot's longest side (spout to handle)";
  EXPECT_NEAR(hi[0], 1.0f, 1e-3f);
  EXPECT_NEAR(hi[2] + lo[2], 0.0f, 1e-3f) << "centred";
  // Mesh vertices are not refitted: where a weld group ends on a patch's
  // first corner, the vertex is that corner control point exactly.
  int onControlPoints = 0;
  for (int32_t v = 0; v < meshStore.vertexCount; ++v)
    for (int32_t p = 0; p < bezier.bezierPatchCount; ++p)
      if (std::memcmp(&meshStore.vertexPositions[v], &bezier.bezierControlPoints[bezier.bezierPatchIndices[16 * p]], 12) == 0) {
        ++onControlPoints;
        break;
      }
  EXPECT_GE(onControlPoints, 8);
  ASSERT_TRUE(buildBezierSurface(meshStore, bezier, bezierTeapot, texProjectionSetting()));
  EXPECT_TRUE(snapshot() == first);
  ASSERT_TRUE(buildBezierSurface(meshStore, bezier, bezierTeacup, texProjectionSetting()));
  EXPECT_EQ(bezier.bezierPatchCount, 26);
  ASSERT_TRUE(buildBezierSurface(meshStore, bezier, bezierTeapot, texProjectionSetting()));
  EXPECT_TRUE(snapshot() == first) << "after another surface";
  EXPECT_EQ(meshStore.vertexPositionsCapacity, vertexPositionsBytes(32768));
  EXPECT_EQ(meshStore.faceVerticesCapacity, faceVerticesBytes(1048576));
}

TEST_F(Bezier, NormalCareDoesNotKeepThePatchesApart) {
  ASSERT_TRUE(buildBezierSurface(meshStore, bezier, bezierTeacup, texProjectionSetting()));
  const MeshSnapshot byPosition = snapshot();
  button(buttonNormalCare).currentOption = 1;
  ASSERT_TRUE(buildBezierSurface(meshStore, bezier, bezierTeacup, texProjectionSetting()));
  EXPECT_TRUE(snapshot() == byPosition);
  EXPECT_EQ(buttonOption(buttonNormalCare), 1);
}

TEST_F(Bezier, DraggedControlPointShapesTheSurfaceOnly) {
  ASSERT_TRUE(buildBezierSurface(meshStore, bezier, bezierTeapot, texProjectionSetting()));
  const MeshSnapshot before = snapshot();
  const std::vector<Vec3> points(bezier.bezierControlPoints, bezier.bezierControlPoints + bezier.bezierControlPointCount);
  // Dragged to where it is: nothing changes.
  retessellateBezierObject(meshStore, bezier, 5, bezier.bezierControlPoints[5], texProjectionSetting());
  EXPECT_TRUE(snapshot() == before);
  // Lifted: the rim bulges near it and nowhere else; the stored point stays.
  const Vec3 lifted{points[5].x, points[5].y, points[5].z + 0.3f};
  retessellateBezierObject(meshStore, bezier, 5, lifted, texProjectionSetting());
  EXPECT_EQ(std::memcmp(bezier.bezierControlPoints, points.data(), points.size() * 12), 0);
  ASSERT_EQ(meshStore.vertexCount, before.vertices);
  const Vec3* old = (const Vec3*)before.positions.data();
  float largestLift = 0;
  for (int32_t v = 0; v < meshStore.vertexCount; ++v) {
    const float lift = meshStore.vertexPositions[v].z - old[v].z;
    largestLift = std::max(largestLift, lift);
    const float dx = old[v].x - points[5].x, dy = old[v].y - points[5].y;
    if (dx * dx + dy * dy > 0.25f) {
      EXPECT_EQ(lift, 0.0f) << v;
    }
  }
  EXPECT_GT(largestLift, 0.05f);
  // After another operation has replaced the store, the drag re-creates it.
  installTestMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  retessellateBezierObject(meshStore, bezier, -1, Vec3{}, texProjectionSetting());
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(Bezier, OffRestoresTheCurrentObject) {
  uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(readWholeFile((std::string(sourceDir) + "/samples/torus.3ds").c_str(), &data, &size));
  meshFiles.loaded.data = data;
  meshFiles.loaded.size = size;
  meshFiles.loaded.kind = threeDs;
  struct Case {
    int object;
    int32_t vertices;
  } cases[] = {{0, 2048}, {2, 4}, {1, 76}};
  for (const Case& c : cases) {
    button(buttonCurrentObject).currentOption = (uint8_t)c.object;
    buildCurrentObject(meshStore, buttonOption(buttonCurrentObject), texProjectionSetting());
    const MeshSnapshot object = snapshot();
    EXPECT_EQ(object.vertices, c.vertices);
    for (int option : {1, 2, 3, 0}) {
      button(buttonBezierSurface).currentOption = (uint8_t)option;
      buildBezierObject(meshStore, bezier, buttonOption(buttonBezierSurface), buttonOption(buttonCurrentObject), texProjectionSetting());
    }
    EXPECT_TRUE(snapshot() == object) << c.object;
  }
}

TEST_F(Bezier, MemoryFailureKeepsTheCurrentMeshAndSurface) {
  ASSERT_TRUE(buildBezierSurface(meshStore, bezier, bezierTeacup, texProjectionSetting()));
  const MeshSnapshot cup = snapshot();
  const std::vector<Vec3> points(bezier.bezierControlPoints, bezier.bezierControlPoints + bezier.bezierControlPointCount);
  for (int failing = 1; failing <= 9; ++failing) {
    testing::internal::CaptureStderr();
    pageAllocFailAfter(failing);
    EXPECT_FALSE(buildBezierSurface(meshStore, bezier, bezierTeapot, texProjectionSetting())) << failing;
    pageAllocFailAfter(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n") << failing;
    EXPECT_TRUE(snapshot() == cup) << failing;
    EXPECT_EQ(bezier.bezierPatchCount, 26);
    ASSERT_EQ(bezier.bezierControlPointCount, (int32_t)points.size());
    EXPECT_EQ(std::memcmp(bezier.bezierControlPoints, points.data(), points.size() * 12), 0) << failing;
  }
}

}  // namespace
