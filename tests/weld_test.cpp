// The weld of redundant vertices, checked byte for byte against a reference
// version kept here, a vertex-by-vertex weld:
// every vertex against every earlier live vertex, every face index rewritten
// at each weld, the renumbering of the face indices with a mark per index.
// Random meshes with clusters of coincident and close vertices, points on
// the open and closed ends of the box, chains of close points, seams, faces
// degenerate and deleted as (0, 0, 0), and a few points that are not finite;
// with and without the normal condition; on the calling thread and on
// workers. Then the cases of the welding tolerances, the normal condition and
// the failing work memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/edge_list.h"
#include "meshops/remove_redundant_vertices.h"
#include "platform/platform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/panel_images.h"
#include "shell/settings.h"
#include "render/draw_text.h"
#include "tests/test_support.h"

namespace {

struct MeshBytes {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

// ------------------------------------------------------------ reference

struct ReferenceRecord {
  float x, y, z;
  int32_t index;
};

bool referenceBoxClose(const float* pj, const float* pi, float t) {
  for (int a = 0; a < 3; ++a)
    if (!(pi[a] - t < pj[a] && pj[a] <= pi[a] + t)) return false;
  return true;
}

MeshBytes referenceWeld(MeshBytes mesh, float t, bool normalCare, const std::vector<Vec3>& normals,
                        const std::vector<Edge>& edges) {
  const int32_t n = (int32_t)mesh.positions.size();
  std::vector<ReferenceRecord> records(n);
  for (int32_t v = 0; v < n; ++v)
    records[v] = {mesh.positions[v].x, mesh.positions[v].y, mesh.positions[v].z, v};
  std::vector<int32_t> corners(mesh.faces.size() * 3);
  std::memcpy(corners.data(), mesh.faces.data(), corners.size() * sizeof(int32_t));

  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < i; ++j) {
      if (records[j].index == -1) continue;
      if (!referenceBoxClose(&records[j].x, &records[i].x, t)) continue;
      if (normalCare) {
        if (!referenceBoxClose(&normals[j].x, &normals[i].x, 0.00006f)) continue;
        bool joined = false;
        for (const Edge& e : edges)
          if ((e.lower == j && e.higher == i) || (e.lower == i && e.higher == j)) joined = true;
        if (!joined) continue;
      }
      records[j].index = -1;
      for (int32_t& c : corners)
        if (c == j) c = i;
    }
  }
  std::vector<uint8_t> renumbered(corners.size(), 0);
  int32_t k = 0;
  for (const ReferenceRecord& r : records) {
    if (r.index == -1) continue;
    for (size_t c = 0; c < corners.size(); ++c) {
      if (!renumbered[c] && corners[c] == r.index) {
        corners[c] = k;
        renumbered[c] = 1;
      }
    }
    ++k;
  }
  MeshBytes out;
  for (size_t f = 0; f < mesh.faces.size(); ++f) {
    int32_t a = corners[3 * f], b = corners[3 * f + 1], c = corners[3 * f + 2];
    if (a == b || b == c || a == c) continue;
    out.faces.push_back({a, b, c});
  }
  for (const ReferenceRecord& r : records)
    if (r.index != -1) out.positions.push_back({r.x, r.y, r.z});
  return out;
}

// ------------------------------------------------------------ meshes

struct ClusterShape {
  uint32_t seed;
  int centres;
  int vertices;
  int faces;
  float tolerance;
  bool nonFinite;  // a few vertices with infinite or not-a-number components
  float scale = 1.0f;  // centres in [-scale, scale]
};

// Vertices around random centres: exact copies, jitter up to 1.5 t per
// component, points exactly t above or below on one axis, chains of points
// 0.7 t apart, seams (points sharing a centre's x and y but not z) and free
// points, in random order. Faces mostly take two corners from one centre's
// group (as slivers and seams do), some are random, degenerate or deleted.
// Normals: one per centre, sometimes jittered by about the normal tolerance.
void makeClusteredMesh(const ClusterShape& shape, MeshBytes* mesh, std::vector<Vec3>* normals) {
  std::mt19937 random(shape.seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const float t = shape.tolerance;
  std::vector<Vec3> centres(shape.centres), centreNormals(shape.centres);
  for (int c = 0; c < shape.centres; ++c) {
    centres[c] = {shape.scale * unit(random), shape.scale * unit(random), shape.scale * unit(random)};
    if (c > 0 && random() % 4 == 0) centres[c].x = centres[c - 1].x;  // shared coordinates
    centreNormals[c] = {(float)(random() % 3) - 1.0f, (float)(random() % 2), 0.5f};
  }
  std::vector<std::vector<int32_t>> groups(shape.centres);
  mesh->positions.resize(shape.vertices);
  normals->resize(shape.vertices);
  for (int v = 0; v < shape.vertices; ++v) {
    const int c = (int)(random() % shape.centres);
    Vec3 p = centres[c];
    const int axis = (int)(random() % 3);
    float* component = axis == 0 ? &p.x : axis == 1 ? &p.y : &p.z;
    switch (random() % 10) {
      case 0: case 1: case 2: break;  // coincident
      case 3: case 4:
        p.x += unit(random) * 1.5f * t;
        p.y += unit(random) * 1.5f * t;
        p.z += unit(random) * 1.5f * t;
        break;
      case 5: *component += t; break;
      case 6: *component -= t; break;
      case 7: p.x += 0.7f * t * (float)(random() % 8); break;  // chain
      case 8: p.z = unit(random); break;                        // seam
      default: p = {unit(random), unit(random), unit(random)}; break;
    }
    mesh->positions[v] = p;
    Vec3 normal = centreNormals[c];
    if (random() % 4 == 0) normal.y += unit(random) * 0.0001f;
    (*normals)[v] = normal;
    groups[c].push_back(v);
  }
  if (shape.nonFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec3 odd[4] = {{inf, 0, 0}, {nan, 0, 0}, {0, -inf, 0}, {inf, 0, 0}};
    for (int k = 0; k < 4; ++k) mesh->positions[random() % shape.vertices] = odd[k];
  }
  auto anyVertex = [&] { return (int32_t)(random() % shape.vertices); };
  mesh->faces.resize(shape.faces);
  for (Face& face : mesh->faces) {
    const int kind = (int)(random() % 20);
    const std::vector<int32_t>& group = groups[random() % shape.centres];
    if (kind == 0) {
      face = {0, 0, 0};
    } else if (kind == 1) {
      int32_t a = anyVertex();
      face = {a, a, anyVertex()};
    } else if (kind < 6 || group.size() < 2) {
      face = {anyVertex(), anyVertex(), anyVertex()};
    } else {
      face = {group[random() % group.size()], group[random() % group.size()], anyVertex()};
    }
  }
}

// A UV sphere exported with unshared corners: every face has three vertices
// of its own, numbered face by face.
MeshBytes makeExportedSphere(int faceTarget) {
  std::vector<Vec3> shared;
  std::vector<Face> faces;
  makeSphere(faceTarget, &shared, &faces);
  MeshBytes mesh;
  for (const Face& f : faces) {
    const int32_t base = (int32_t)mesh.positions.size();
    mesh.positions.push_back(shared[f.a]);
    mesh.positions.push_back(shared[f.b]);
    mesh.positions.push_back(shared[f.c]);
    mesh.faces.push_back({base, base + 1, base + 2});
  }
  return mesh;
}

// ------------------------------------------------------------ fixture

MeshBytes meshNow() {
  MeshBytes mesh;
  mesh.positions.assign(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount);
  mesh.faces.assign(meshStore.faceVertices, meshStore.faceVertices + meshStore.faceCount);
  return mesh;
}

bool sameBytes(const MeshBytes& a, const MeshBytes& b) {
  return a.positions.size() == b.positions.size() && a.faces.size() == b.faces.size() &&
         std::memcmp(a.positions.data(), b.positions.data(), a.positions.size() * sizeof(Vec3)) == 0 &&
         std::memcmp(a.faces.data(), b.faces.data(), a.faces.size() * sizeof(Face)) == 0;
}

class WeldTest : public MeshStoreTest {
 protected:

  // Installs the mesh with the given vertex normals and the edge table of
  // its faces, as a prepareMesh would have left them.
  void install(const MeshBytes& mesh, const std::vector<Vec3>& normals) {
    installTestMesh(mesh.positions, mesh.faces);
    if (!normals.empty()) std::memcpy(meshStore.vertexNormals, normals.data(), normals.size() * sizeof(Vec3));
    meshStore.edgeCount = buildEdgeList(meshStore);
  }

  MeshBytes weld(float t, bool normalCare) {
    button(buttonNormalCare).currentOption = normalCare ? 1 : 0;
    removeRedundantVertices(meshStore, t, normalCareSetting());
    return meshNow();
  }

  // The weld of the installed mesh against the reference.
  void expectReference(const MeshBytes& mesh, const std::vector<Vec3>& normals, float t, bool normalCare) {
    install(mesh, normals);
    std::vector<Edge> edges(meshStore.edgeList, meshStore.edgeList + meshStore.edgeCount);
    MeshBytes expected = referenceWeld(mesh, t, normalCare, normals, edges);
    MeshBytes got = weld(t, normalCare);
    EXPECT_EQ(got.positions.size(), expected.positions.size());
    EXPECT_EQ(got.faces.size(), expected.faces.size());
    EXPECT_TRUE(sameBytes(got, expected));
  }
};

// ------------------------------------------------------------ against the reference

TEST_F(WeldTest, RandomClusteredMeshesMatchTheReference) {
  const ClusterShape shapes[] = {
      {1, 40, 600, 500, 0.00009f, false},   // option "1": mostly coincident groups
      {2, 30, 800, 700, 0.009f, false},     // option "3"
      {3, 10, 700, 400, 0.1f, false},       // option "7": large dense groups and chains
      {4, 200, 1500, 1200, 0.02f, true},    // with infinite and not-a-number points
      {5, 3, 400, 300, 0.5f, false},        // tolerance beyond the spacing: long chains
      {6, 500, 1000, 900, 0.0009f, false},  // many small groups
      // Far from the origin the spacing of floats is close to the tolerance,
      // and the range needs more than 2^20 tolerance-sized cells per axis.
      {9, 100, 800, 600, 0.0009f, false, 4096.0f},
  };
  for (const ClusterShape& shape : shapes) {
    for (bool normalCare : {false, true}) {
      SCOPED_TRACE(testing::Message() << "seed " << shape.seed << " normal care " << normalCare);
      MeshBytes mesh;
      std::vector<Vec3> normals;
      makeClusteredMesh(shape, &mesh, &normals);
      expectReference(mesh, normals, shape.tolerance, normalCare);
      EXPECT_LT(meshStore.vertexCount, (int32_t)mesh.positions.size()) << "nothing was welded";
    }
  }
}

// Enough vertices for the key and search steps to run on four workers.
TEST_F(WeldTest, LargeMeshOnWorkersMatchesTheReference) {
  MeshBytes mesh;
  std::vector<Vec3> normals;
  makeClusteredMesh({7, 6000, 20000, 3000, 0.009f, false}, &mesh, &normals);
  expectReference(mesh, normals, 0.009f, false);
}

TEST_F(WeldTest, ExportedSphereWithUnsharedCornersMatchesTheReference) {
  MeshBytes mesh = makeExportedSphere(600);
  expectReference(mesh, {}, weldTolerances[0], false);
  // Every corner of the sphere coincides with corners of its neighbours:
  // only the distinct positions remain (the poles' rings collapse).
  EXPECT_LT(meshStore.vertexCount * 4, (int32_t)mesh.positions.size());
}

// ------------------------------------------------------------ cases

// Two triangles sharing an edge by position only: the later copy of each
// shared corner absorbs the earlier one and keeps its own position.
TEST_F(WeldTest, TrianglesSharingAnEdgeByPositionAreJoined) {
  const Vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0}, p5{1, 1, 0};
  MeshBytes mesh{{p0, p1, p2, p2, p1, p5}, {{0, 1, 2}, {3, 4, 5}}};
  install(mesh, {});
  MeshBytes got = weld(weldTolerances[0], false);
  MeshBytes expected{{p0, p2, p1, p5}, {{0, 2, 1}, {1, 2, 3}}};
  EXPECT_TRUE(sameBytes(got, expected));
  EXPECT_EQ(meshStore.vertexCount, 4);
  EXPECT_EQ(meshStore.faceCount, 2);
}

TEST_F(WeldTest, ToleranceDecidesTheWeld) {
  struct Case {
    const char* name;
    float base, offset, tolerance;
    int axis;
    bool welded;
  };
  const Case cases[] = {
      {"0.00008 apart in x, option 1", 0.5f, 0.00008f, weldTolerances[0], 0, true},
      {"0.0001 apart in x, option 1", 0.5f, 0.0001f, weldTolerances[0], 0, false},
      {"0.0001 apart in z, option 2", 0.5f, 0.0001f, weldTolerances[1], 2, true},
      {"0.1 apart in y, option 7", -0.25f, 0.099f, weldTolerances[6], 1, true},
      // The box is closed above and open below (earlier vertex against p + t, p - t).
      {"earlier vertex exactly t above", 0.5f, 0.25f, 0.25f, 0, true},
      {"earlier vertex exactly t below", 0.5f, -0.25f, 0.25f, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 later{c.base, c.base, c.base}, earlier = later;
    (&earlier.x)[c.axis] = c.base + c.offset;
    const Vec3 far{-0.9f, 0.9f, -0.9f};
    install(MeshBytes{{earlier, later, far}, {{0, 1, 2}}}, {});
    weld(c.tolerance, false);
    EXPECT_EQ(meshStore.vertexCount, c.welded ? 2 : 3);
    EXPECT_EQ(meshStore.faceCount, c.welded ? 0 : 1);
    if (c.welded) {
      EXPECT_EQ(std::memcmp(&meshStore.vertexPositions[0], &later, sizeof(Vec3)), 0);
    }
  }
}

// A triangle whose corners all lie within t of each other collapses and is
// dropped; a vertex at the origin is welded only with its close neighbour.
TEST_F(WeldTest, SmallTriangleCollapsesAndFarVerticesStay) {
  const float t = weldTolerances[2];
  MeshBytes mesh{{{0.3f, 0.3f, 0.3f}, {0.302f, 0.3f, 0.3f}, {0.3f, 0.304f, 0.3f}, {0, 0, 0}, {0.5f, 0, 0},
                  {0.001f, 0, 0}, {0, 0.5f, 0}},
                 {{0, 1, 2}, {3, 4, 6}, {5, 4, 6}}};
  install(mesh, {});
  MeshBytes got = weld(t, false);
  // 0, 1 end on 2; 3 ends on 5. Survivors 2, 4, 5, 6.
  MeshBytes expected{{mesh.positions[2], mesh.positions[4], mesh.positions[5], mesh.positions[6]},
                     {{2, 1, 3}, {2, 1, 3}}};
  EXPECT_TRUE(sameBytes(got, expected));
}

// With the normal condition, coincident vertices on the two sides of a seam
// (no edge joins them) stay apart; close vertices joined by an edge weld only
// when their normals agree within 0.00006.
TEST_F(WeldTest, NormalCareKeepsSeamsApart) {
  // Two quads side by side; the middle column is duplicated (a seam).
  const std::vector<Vec3> positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0},
                                       {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
  const std::vector<Face> faces = {{0, 2, 1}, {1, 2, 3}, {4, 6, 5}, {5, 6, 7}};
  const std::vector<Vec3> up(8, Vec3{0, 0, 1});
  install(MeshBytes{positions, faces}, up);
  weld(weldTolerances[0], true);
  EXPECT_EQ(meshStore.vertexCount, 8);
  EXPECT_EQ(meshStore.faceCount, 4);
  install(MeshBytes{positions, faces}, up);
  weld(weldTolerances[0], false);
  EXPECT_EQ(meshStore.vertexCount, 6);
  EXPECT_EQ(meshStore.faceCount, 4);

  // A sliver joins 0 and 1, which coincide; 2 and 3 likewise.
  const std::vector<Vec3> sliverPositions = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<Face> sliverFaces = {{0, 1, 4}, {2, 3, 4}};
  for (float normalOffset : {0.0f, 0.00005f, 0.0001f}) {
    SCOPED_TRACE(normalOffset);
    std::vector<Vec3> normals(5, Vec3{0, 0, 1});
    normals[0].x = normalOffset;
    normals[2].y = -normalOffset;
    install(MeshBytes{sliverPositions, sliverFaces}, normals);
    weld(weldTolerances[0], true);
    const bool agree = normalOffset < 0.00006f;
    EXPECT_EQ(meshStore.vertexCount, agree ? 3 : 5);
    EXPECT_EQ(meshStore.faceCount, agree ? 0 : 2);
  }
}

TEST_F(WeldTest, MeshWithoutCloseVerticesLosesOnlyDegenerateFaces) {
  // A 10 x 10 grid of vertices 0.1 apart, two triangles per cell, plus faces
  // deleted in place and a degenerate one among them.
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) positions.push_back({0.1f * (float)x, 0.1f * (float)y, 0.0f});
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      const int32_t a = y * 10 + x;
      faces.push_back({a, a + 1, a + 10});
      faces.push_back({a + 1, a + 11, a + 10});
    }
  }
  std::vector<Face> withDeleted = faces;
  withDeleted.insert(withDeleted.begin() + 7, Face{0, 0, 0});
  withDeleted.insert(withDeleted.begin() + 20, Face{3, 3, 5});
  withDeleted.push_back({0, 0, 0});
  install(MeshBytes{positions, withDeleted}, {});
  // Option "6" (0.04): well below the spacing.
  MeshBytes got = weld(weldTolerances[5], false);
  EXPECT_TRUE(sameBytes(got, MeshBytes{positions, faces}));
}

// Each of the work arrays failing in turn: one "Memory fail." and the mesh
// exactly as it was.
TEST_F(WeldTest, MemoryFailLeavesTheMeshAsItWas) {
  MeshBytes mesh;
  std::vector<Vec3> normals;
  makeClusteredMesh({8, 20, 300, 200, 0.009f, false}, &mesh, &normals);
  for (int failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE(failing);
    install(mesh, normals);
    const int32_t edgesBefore = meshStore.edgeCount;
    pageAllocFailAfter(failing);
    testing::internal::CaptureStderr();
    removeRedundantVertices(meshStore, 0.009f, normalCareSetting());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n");
    pageAllocFailAfter(0);
    EXPECT_TRUE(sameBytes(meshNow(), mesh));
    EXPECT_EQ(meshStore.edgeCount, edgesBefore);
  }
  // Without a failure the same mesh welds.
  install(mesh, normals);
  weld(0.009f, false);
  EXPECT_LT(meshStore.vertexCount, (int32_t)mesh.positions.size());
}

TEST_F(WeldTest, ShowsItsProgressText) {
  install(makeExportedSphere(50), {});
  fillWords(statusBuffer, 500 * 30, 0);
  weld(weldTolerances[0], false);
  std::vector<uint32_t> expected(500 * 30, 0);
  drawText(5, 5, expected.data(), 500, 30, "Remove redundant vertices ..");
  EXPECT_EQ(std::memcmp(expected.data(), statusBuffer, expected.size() * sizeof(uint32_t)), 0);
}

}  // namespace
