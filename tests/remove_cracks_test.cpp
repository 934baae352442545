// Crack removal, checked against a reference version of the method (for
// each edge a scan of all vertices and then of all faces, kept here) byte
// for byte on random meshes with T-junctions, coincident
// seams, jittered midpoints, tiny edges, degenerate and deleted faces and
// shuffled face orders; plus the hand-made cases, the tolerance, the
// progress text and the failed allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/edge_list.h"
#include "meshops/mesh_cleanup.h"
#include "meshops/normals.h"
#include "meshops/prepare_mesh.h"
#include "meshops/remove_cracks.h"
#include "meshops/triangulate.h"
#include "platform/platform.h"
#include "render/transform.h"
#include "core/vecmath.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/panel_images.h"
#include "shell/settings.h"
#include "tests/test_support.h"

namespace {

// ------------------------------------------------------------ reference

// The face normal: u = B - A, w = C - B, u x w times the reciprocal square
// root estimate of its square length (zero below the smallest normal
// float); four-lane sums as (x + y) + (z + 0).
Vec3 referenceNormal(const Face& f) {
  Vec3 a = meshStore.vertexPositions[f.a], b = meshStore.vertexPositions[f.b], c = meshStore.vertexPositions[f.c];
  Vec3 u = {b.x - a.x, b.y - a.y, b.z - a.z}, w = {c.x - b.x, c.y - b.y, c.z - b.z};
  Vec3 n = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
  float d = (n.x * n.x + n.y * n.y) + (n.z * n.z + 0.0f);
  if (d < FLT_MIN) return {0.0f, 0.0f, 0.0f};
  float r = _mm_cvtss_f32(approxReciprocalSqrt(_mm_set1_ps(d)));
  return {n.x * r, n.y * r, n.z * r};
}

void referenceOrient(Face& f, const Vec3& n) {
  Vec3 own = referenceNormal(f);
  float dot = (own.x * n.x + own.y * n.y) + (own.z * n.z + 0.0f);
  if (!(dot > 0.0f)) std::swap(f.a, f.b);
}

// The faces the method leaves: for each edge in order the first vertex in
// the tolerance box around its midpoint, the first face (as the earlier
// splits left the faces) with exactly two indices equal to a or b, split
// into (m, t, a) in place and (m, t, b) appended.
std::vector<Face> referenceRemoveCracks() {
  const float tolerance = 0.00005f;
  std::vector<Face> faces(meshStore.faceVertices, meshStore.faceVertices + meshStore.faceCount);
  std::vector<Face> added;
  for (int32_t e = 0; e < meshStore.edgeCount; ++e) {
    int32_t a = meshStore.edgeList[e].lower, b = meshStore.edgeList[e].higher;
    Vec3 pa = meshStore.vertexPositions[a], pb = meshStore.vertexPositions[b];
    Vec3 mid = {(pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f, (pa.z + pb.z) * 0.5f};
    int32_t m = -1;
    for (int32_t v = 0; v < meshStore.vertexCount && m < 0; ++v) {
      Vec3 p = meshStore.vertexPositions[v];
      if (mid.x - tolerance <= p.x && p.x < mid.x + tolerance && mid.y - tolerance <= p.y &&
          p.y < mid.y + tolerance && mid.z - tolerance <= p.z && p.z < mid.z + tolerance)
        m = v;
    }
    if (m < 0) continue;
    int32_t found = -1;
    for (int32_t f = 0; f < meshStore.faceCount && found < 0; ++f) {
      const Face& x = faces[f];
      int hits = (x.a == a || x.a == b) + (x.b == a || x.b == b) + (x.c == a || x.c == b);
      if (hits == 2) found = f;
    }
    if (found < 0) continue;
    Face& face = faces[found];
    int32_t t = face.a != a && face.a != b ? face.a : face.b != a && face.b != b ? face.b : face.c;
    Vec3 n = meshStore.faceNormals[found];
    face = {m, t, a};
    Face split = {m, t, b};
    referenceOrient(face, n);
    referenceOrient(split, n);
    added.push_back(split);
  }
  faces.insert(faces.end(), added.begin(), added.end());
  return faces;
}

// ------------------------------------------------------------ meshes

struct TestMesh {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

// Where a midpoint vertex is put: on the midpoint, within the tolerance of
// it, or just outside.
Vec3 placeMidpoint(std::mt19937& random, Vec3 a, Vec3 b) {
  Vec3 m = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
  int kind = (int)(random() % 10);
  if (kind < 7) return m;
  float scale = kind < 9 ? 0.00003f : 0.00008f;
  std::uniform_real_distribution<float> jitter(-scale, scale);
  return {m.x + jitter(random), m.y + jitter(random), m.z + jitter(random)};
}

// An n x n grid of two triangles per cell (slightly bumpy), optionally cut by
// a seam of coinciding vertices down the middle column; a share of the faces
// subdivided at shared midpoints (T-junctions against their whole
// neighbours, also across the seam); degenerate, deleted and tiny-edged
// faces mixed in; the face order shuffled or not.
TestMesh crackedGrid(uint32_t seed, int n, bool seam, bool shuffle) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> bump(-0.05f, 0.05f);
  TestMesh mesh;
  auto grid = [&](int i, int j) { return j * n + i; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      mesh.positions.push_back({2.0f * i / (n - 1) - 1.0f, 2.0f * j / (n - 1) - 1.0f, bump(random)});
  std::vector<int32_t> seamCopy(n, -1);
  if (seam)
    for (int j = 0; j < n; ++j) {
      seamCopy[j] = (int32_t)mesh.positions.size();
      mesh.positions.push_back(mesh.positions[grid(n / 2, j)]);
    }
  auto corner = [&](int i, int j, int cellI) {
    return seam && i == n / 2 && cellI >= n / 2 ? seamCopy[j] : grid(i, j);
  };
  std::vector<Face> base;
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      int32_t v00 = corner(i, j, i), v10 = corner(i + 1, j, i), v01 = corner(i, j + 1, i),
              v11 = corner(i + 1, j + 1, i);
      if ((i + j) % 2) {
        base.push_back({v00, v10, v11});
        base.push_back({v00, v11, v01});
      } else {
        base.push_back({v10, v11, v01});
        base.push_back({v01, v00, v10});
      }
    }
  std::map<std::pair<int32_t, int32_t>, int32_t> midpoints;
  auto midpoint = [&](int32_t u, int32_t v) {
    std::pair<int32_t, int32_t> key(std::min(u, v), std::max(u, v));
    auto it = midpoints.find(key);
    if (it != midpoints.end()) return it->second;
    int32_t index = (int32_t)mesh.positions.size();
    mesh.positions.push_back(placeMidpoint(random, mesh.positions[u], mesh.positions[v]));
    midpoints[key] = index;
    return index;
  };
  for (const Face& f : base) {
    int kind = (int)(random() % 100);
    if (kind < 35) {
      int32_t ab = midpoint(f.a, f.b), bc = midpoint(f.b, f.c), ac = midpoint(f.a, f.c);
      mesh.faces.push_back({f.a, ab, ac});
      mesh.faces.push_back({ab, bc, ac});
      mesh.faces.push_back({ab, f.b, bc});
      mesh.faces.push_back({ac, bc, f.c});
    } else {
      mesh.faces.push_back(f);
    }
    if (kind >= 95) mesh.faces.push_back({f.a, f.a, f.c});  // degenerate
    if (kind == 94) mesh.faces.push_back({0, 0, 0});        // deleted
    if (kind == 93) {
      // A near copy of a corner: edges shorter than the tolerance.
      int32_t copy = (int32_t)mesh.positions.size();
      Vec3 p = mesh.positions[f.b];
      mesh.positions.push_back({p.x + 0.000001f, p.y, p.z});
      mesh.faces.push_back({f.a, copy, f.b});
    }
  }
  if (shuffle) std::shuffle(mesh.faces.begin(), mesh.faces.end(), random);
  return mesh;
}

// Random faces over few vertices (many faces on each edge), with vertices
// added at (or near) the midpoints of some of their edges.
TestMesh crowdedRandomMesh(uint32_t seed, int vertices, int faces) {
  TestMesh mesh;
  makeRandomMesh(seed, vertices, faces, &mesh.positions, &mesh.faces);
  std::mt19937 random(seed * 7 + 1);
  for (int k = 0; k < faces / 4; ++k) {
    const Face& f = mesh.faces[random() % mesh.faces.size()];
    int32_t u = random() % 2 ? f.a : f.b, v = f.c;
    mesh.positions.push_back(placeMidpoint(random, mesh.positions[u], mesh.positions[v]));
  }
  return mesh;
}

// ------------------------------------------------------------ helpers

bool statusShows(const char* text) {
  std::vector<uint32_t> expected(500 * 30, 0);
  drawText(5, 5, expected.data(), 500, 30, text);
  return std::memcmp(expected.data(), statusBuffer, expected.size() * sizeof(uint32_t)) == 0;
}

std::vector<Face> currentFaces() { return std::vector<Face>(meshStore.faceVertices, meshStore.faceVertices + meshStore.faceCount); }

bool sameFaces(const std::vector<Face>& a, const std::vector<Face>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Face)) == 0);
}

// How many faces use each undirected edge of the current mesh.
std::map<std::pair<int32_t, int32_t>, int> edgeUses() {
  std::map<std::pair<int32_t, int32_t>, int> uses;
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    const int32_t v[3] = {meshStore.faceVertices[f].a, meshStore.faceVertices[f].b, meshStore.faceVertices[f].c};
    for (int k = 0; k < 3; ++k) ++uses[{std::min(v[k], v[(k + 1) % 3]), std::max(v[k], v[(k + 1) % 3])}];
  }
  return uses;
}

class RemoveCracksTest : public MeshStoreTest {
 protected:

  // The derived arrays the operation reads, without the unit-cube fit (so
  // the positions stay exactly as given).
  static void install(const std::vector<Vec3>& positions, const std::vector<Face>& faces) {
    installTestMesh(positions, faces);
    meshStore.edgeCount = buildEdgeList(meshStore);
    computeFaceNormals(meshStore, wholeMesh);
  }

  static void expectMatchesReference(const std::string& what) {
    std::vector<Vec3> positions(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount);
    std::vector<Face> expected = referenceRemoveCracks();
    removeCracks(meshStore);
    EXPECT_EQ(meshStore.faceCount, (int32_t)expected.size()) << what;
    EXPECT_TRUE(sameFaces(currentFaces(), expected)) << what;
    EXPECT_EQ(std::memcmp(positions.data(), meshStore.vertexPositions, positions.size() * sizeof(Vec3)), 0) << what;
  }
};

// ------------------------------------------------------------ against the reference

TEST_F(RemoveCracksTest, CrackedGridsMatchTheReferenceVersion) {
  // Sizes from a few cells to over 8192 edges (the midpoint search on
  // workers); seams, shuffled orders, both fits.
  const int sides[] = {3, 5, 12, 30, 45};
  int run = 0, splitRuns = 0;
  for (int side : sides)
    for (int variant = 0; variant < 4; ++variant, ++run) {
      TestMesh mesh = crackedGrid(500 + run, side, variant & 1, variant & 2);
      installTestMesh(mesh.positions, mesh.faces);
      prepareMesh(meshStore, false, texProjectionSetting());  // the unit-cube fit, as in the subdivision sequence
      int32_t before = meshStore.faceCount;
      expectMatchesReference("grid run " + std::to_string(run));
      splitRuns += meshStore.faceCount > before;
    }
  EXPECT_GT(splitRuns, run / 2);
}

TEST_F(RemoveCracksTest, CrowdedRandomMeshesMatchTheReferenceVersion) {
  const int sizes[][2] = {{6, 12}, {20, 80}, {40, 400}, {200, 1500}, {3000, 6000}};
  int run = 0;
  for (const auto& size : sizes)
    for (int variant = 0; variant < 3; ++variant, ++run) {
      TestMesh mesh = crowdedRandomMesh(900 + run, size[0], size[1]);
      install(mesh.positions, mesh.faces);
      expectMatchesReference("random run " + std::to_string(run));
    }
}

// A cloud so small that every tolerance box holds several vertices, spread
// over neighbouring cells of any grid: the first in index order must win.
TEST_F(RemoveCracksTest, DenseCloudsMatchTheReferenceVersion) {
  for (int run = 0; run < 6; ++run) {
    TestMesh mesh = crowdedRandomMesh(1700 + run, 1500, 2500);
    const float scale = run < 3 ? 0.0005f : 0.002f;
    for (Vec3& p : mesh.positions) p = {p.x * scale, p.y * scale, p.z * scale};
    install(mesh.positions, mesh.faces);
    expectMatchesReference("cloud run " + std::to_string(run));
  }
}

// The cracks a real partial subdivision leaves: the subdivision sequence up
// to the crack removal (subdivide, drop unused vertices, re-create the
// store, prepare, drop degenerate faces) on spheres and cracked grids, with
// target areas that take in part of the mesh.
TEST_F(RemoveCracksTest, PartlySubdividedMeshesMatchTheReferenceVersion) {
  std::mt19937 random(99);
  int run = 0, splitRuns = 0;
  for (int shape = 0; shape < 3; ++shape)
    for (int variant = 0; variant < 3; ++variant, ++run) {
      TestMesh mesh;
      if (shape == 0) makeSphere(1500 + 500 * variant, &mesh.positions, &mesh.faces);
      if (shape == 1) mesh = crackedGrid(300 + run, 15 + 5 * variant, true, variant == 1);
      if (shape == 2) mesh = crowdedRandomMesh(310 + run, 300, 900);
      installTestMesh(mesh.positions, mesh.faces);
      prepareMesh(meshStore, false, texProjectionSetting());
      buildRotationMatrix((int)(random() % 256), (int)(random() % 256), 0, viewTransform.viewMatrix);
      scaleMatrix3(viewTransform.viewMatrix, screen.viewHeight * 0.4f);
      std::uniform_real_distribution<float> x(0.0f, screen.viewWidth), y(0.0f, screen.viewHeight);
      screen.targetCornerA[0] = x(random);
      screen.targetCornerA[1] = y(random);
      screen.targetCornerB[0] = x(random);
      screen.targetCornerB[1] = y(random);
      button(buttonTriangulateScope).currentOption = (uint8_t)(variant == 2);
      ASSERT_TRUE(triangulate(meshStore, triangulateSetting()));
      removeUnusedVertices(meshStore);
      allocateMeshStore(keepGeometry);
      prepareMesh(meshStore, false, texProjectionSetting());
      removeDegenerateFaces(meshStore);
      int32_t before = meshStore.faceCount;
      expectMatchesReference("subdivided run " + std::to_string(run));
      splitRuns += meshStore.faceCount > before;
    }
  EXPECT_GT(splitRuns, run / 2);
}

// ------------------------------------------------------------ the cases of the method

// The quad (0, 1, 2), (2, 1, 3) with its first half subdivided: the second
// half is split at m into (m, 3, 1) and (m, 3, 2), each turned to face like
// the old face, and every inner edge then has a face on either side.
TEST_F(RemoveCracksTest, HalfSubdividedQuadIsClosed) {
  std::vector<Vec3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}};
  const int32_t m = 4, m01 = 5, m02 = 6;
  install(p, {{0, m01, m02}, {m01, m, m02}, {m01, 1, m}, {m02, m, 2}, {2, 1, 3}});
  removeCracks(meshStore);
  EXPECT_TRUE(statusShows("Remove cracks .."));
  ASSERT_EQ(meshStore.faceCount, 6);
  const Face expected[6] = {{0, m01, m02}, {m01, m, m02}, {m01, 1, m}, {m02, m, 2}, {3, m, 1}, {m, 3, 2}};
  EXPECT_EQ(std::memcmp(meshStore.faceVertices, expected, sizeof(expected)), 0);
  for (int32_t f = 0; f < meshStore.faceCount; ++f) EXPECT_GT(referenceNormal(meshStore.faceVertices[f]).z, 0.0f) << f;
  int boundary = 0;
  for (const auto& [edge, count] : edgeUses()) {
    Vec3 a = p[edge.first], b = p[edge.second];
    bool outline = (a.x == b.x && (a.x == 0 || a.x == 1)) || (a.y == b.y && (a.y == 0 || a.y == 1));
    EXPECT_EQ(count, outline ? 1 : 2) << edge.first << "-" << edge.second;
    boundary += count == 1;
  }
  EXPECT_EQ(boundary, 6);
}

// The box is mid - 0.00005 <= p < mid + 0.00005 in each axis.
TEST_F(RemoveCracksTest, TheToleranceBoxIsHalfOpen) {
  const float mid = 0.5f, tolerance = 0.00005f;
  struct Case {
    float offset;  // added to x, y and z of the midpoint
    bool split;
  } cases[] = {{0.00004f, true}, {-0.00004f, true}, {0.00006f, false}, {-0.00006f, false}};
  for (const Case& c : cases) {
    install({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {mid + c.offset, mid + c.offset, c.offset}},
            {{0, 1, 2}, {2, 1, 3}});
    removeCracks(meshStore);
    EXPECT_EQ(meshStore.faceCount, c.split ? 3 : 2) << c.offset;
  }
  // Exactly on the closed and on the open side (computed as the test does).
  for (int side = 0; side < 2; ++side) {
    float x = side == 0 ? mid - tolerance : mid + tolerance;
    install({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {x, mid, 0}}, {{0, 1, 2}, {2, 1, 3}});
    removeCracks(meshStore);
    EXPECT_EQ(meshStore.faceCount, side == 0 ? 3 : 2) << "side " << side;
  }
}

// (A sphere would not do: the coinciding vertices of its poles make edges
// of length 0, whose midpoint lies on a vertex.)
TEST_F(RemoveCracksTest, AMeshWithoutTJunctionsIsLeftAlone) {
  const int n = 40;
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) positions.push_back({(float)i, (float)j, (float)((i * 7 + j * 3) % 5) * 0.1f});
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      int32_t v = j * n + i;
      faces.push_back({v, v + 1, v + n + 1});
      faces.push_back({v, v + n + 1, v + n});
    }
  installTestMesh(positions, faces);
  prepareMesh(meshStore, false, texProjectionSetting());
  Face* array = meshStore.faceVertices;
  std::vector<Face> before = currentFaces();
  removeCracks(meshStore);
  EXPECT_EQ(meshStore.faceVertices, array);
  EXPECT_TRUE(sameFaces(currentFaces(), before));
}

// Vertex 4 at the midpoint of edge 1-2, held by faces 1 and 2: face 1, the
// first, is split; face 2 stays.
TEST_F(RemoveCracksTest, OnlyTheFirstFaceOnTheEdgeIsSplit) {
  install({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, {-1, -1, 0}, {-2, -1, 0}, {-1, -2, 0}},
          {{5, 6, 7}, {2, 1, 3}, {0, 1, 2}});
  removeCracks(meshStore);
  ASSERT_EQ(meshStore.faceCount, 4);
  const Face expected[4] = {{5, 6, 7}, {3, 4, 1}, {0, 1, 2}, {4, 3, 2}};
  EXPECT_EQ(std::memcmp(meshStore.faceVertices, expected, sizeof(expected)), 0);
}

// Any allocation failing: the message once, the mesh as it was. The loop
// walks the allocations one by one until the operation gets them all.
TEST_F(RemoveCracksTest, WithoutMemoryTheMeshStaysAsItWas) {
  TestMesh mesh = crackedGrid(42, 10, true, false);
  int failing = 1;
  for (; failing < 40; ++failing) {
    installTestMesh(mesh.positions, mesh.faces);
    prepareMesh(meshStore, false, texProjectionSetting());
    std::vector<Face> before = currentFaces();
    Face* array = meshStore.faceVertices;
    pageAllocFailAfter(failing);
    testing::internal::CaptureStderr();
    removeCracks(meshStore);
    std::string shown = testing::internal::GetCapturedStderr();
    pageAllocFailAfter(0);
    if (shown.empty()) break;  // every allocation succeeded
    EXPECT_EQ(shown, "message: Memory fail.\n") << failing;
    EXPECT_EQ(meshStore.faceVertices, array) << failing;
    EXPECT_TRUE(sameFaces(currentFaces(), before)) << failing;
  }
  EXPECT_GT(failing, 5);
  EXPECT_LT(failing, 40);
}

}  // namespace
