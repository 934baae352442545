// Face removal: inside faces, front cropping and area clipping, checked
// against reference versions of the methods kept here (four workers' view
// lists, every view rendered face by face with the float-depth flat
// rasterizer into grids cleared in full and scanned whole, then the faces
// not seen judged at their centroids) on
// random scenes of enclosed boxes, coplanar duplicates, degenerate, tiny and
// off-grid faces, with two and with many workers; plus the hand-made cases,
// the progress text and the failed allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/face_removal.h"
#include "platform/platform.h"
#include "render/crop_front.h"
#include "render/draw_flat_triangle_float_z.h"
#include "render/raster_common.h"
#include "render/remove_inside_faces.h"
#include "render/transform.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "render/visibility_pass.h"
#include "shell/panel_images.h"
#include "shell/settings.h"
#include "tests/test_support.h"

namespace {

// ------------------------------------------------------------ reference passes

struct Geometry {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

struct Angles {
  int z, y, x;
};

// One visibility pass: for each view, rotate, clear both grids, draw every
// face with its corners mapped by p * 490 + 500, flag every id in the grid,
// then flag every face not seen yet whose centroid cell (the rounded mean of
// its grid corners) holds a depth no nearer than its mean corner depth less 2.
void referencePass(const std::vector<Vec3>& input, const std::vector<Face>& faces, const std::vector<Angles>& views,
                   std::vector<uint8_t>* seen) {
  seen->assign(faces.size(), 0);
  std::vector<float> depth(1000 * 1000);
  std::vector<uint32_t> ids(1000 * 1000);
  std::vector<Vec3> rotated(input.size() + 2);
  std::vector<Vec3> padded(input);
  padded.resize(input.size() + 2);
  for (const Angles& view : views) {
    float m[9];
    buildRotationMatrix(view.x, view.y, view.z, m);
    transformPoints(padded.data(), rotated.data(), (int32_t)input.size(), m);
    std::fill(depth.begin(), depth.end(), 6000.1f);
    std::fill(ids.begin(), ids.end(), 0xFFFFFFFFu);
    auto corners = [&](size_t f, ScreenPoint p[3], float z[3]) {
      const int32_t corner[3] = {faces[f].a, faces[f].b, faces[f].c};
      for (int k = 0; k < 3; ++k) {
        const Vec3& r = rotated[corner[k]];
        p[k] = packScreenPoint(r.x * 490.0f + 500.0f, r.y * 490.0f + 500.0f);
        z[k] = r.z * 490.0f + 500.0f;
      }
    };
    for (size_t f = 0; f < faces.size(); ++f) {
      ScreenPoint p[3];
      float z[3];
      corners(f, p, z);
      drawFlatTriangleFloatZ(p[0], p[1], p[2], z[0], z[1], z[2], (uint32_t)f, 1000, 1000, ids.data(), depth.data());
    }
    for (uint32_t id : ids)
      if (id != 0xFFFFFFFFu && id < faces.size()) (*seen)[id] = 1;
    for (size_t f = 0; f < faces.size(); ++f) {
      if ((*seen)[f]) continue;
      ScreenPoint p[3];
      float z[3];
      corners(f, p, z);
      const int x = (int)std::nearbyint((float)(screenX(p[0]) + screenX(p[1]) + screenX(p[2])) / 3.0f);
      const int y = (int)std::nearbyint((float)(screenY(p[0]) + screenY(p[1]) + screenY(p[2])) / 3.0f);
      if (x < 0 || x >= 1000 || y < 0 || y >= 1000) continue;
      if (depth[(size_t)y * 1000 + x] >= (z[0] + z[1] + z[2]) / 3.0f - 2.0f) (*seen)[f] = 1;
    }
  }
}

std::vector<Face> keptFaces(const std::vector<Face>& faces, const std::vector<uint8_t>& seen) {
  std::vector<Face> out;
  for (size_t f = 0; f < faces.size(); ++f)
    if (seen[f]) out.push_back(faces[f]);
  return out;
}

// Four workers, each over its own z angles 64w, 64w + 32, 64w + 64; the
// flags joined after.
std::vector<Face> referenceRemoveInsideFaces(const Geometry& g) {
  std::vector<uint8_t> seen[4];
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&g, &seen, w] {
      std::vector<Angles> views;
      for (int z = 64 * w; z <= 64 * w + 64; z += 32)
        for (int y = 0; y <= 256; y += 32)
          for (int x = 0; x <= 256; x += 32) views.push_back({z, y, x});
      referencePass(g.positions, g.faces, views, &seen[w]);
    });
  }
  for (std::thread& t : workers) t.join();
  for (int w = 1; w < 4; ++w)
    for (size_t f = 0; f < g.faces.size(); ++f) seen[0][f] |= seen[w][f];
  return keptFaces(g.faces, seen[0]);
}

std::vector<Face> referenceCropFront(const std::vector<Vec3>& fittedView, const std::vector<Face>& faces) {
  std::vector<Angles> views;
  for (int z : {-17, -1, 15})
    for (int y : {-17, -1, 15})
      for (int x : {-17, -1, 15}) views.push_back({z, y, x});
  std::vector<uint8_t> seen;
  referencePass(fittedView, faces, views, &seen);
  return keptFaces(faces, seen);
}

std::vector<Face> referenceClip(const std::vector<Vec3>& view, const std::vector<Face>& faces) {
  float x0 = std::min(screen.targetCornerA[0], screen.targetCornerB[0]), x1 = std::max(screen.targetCornerA[0], screen.targetCornerB[0]);
  float y0 = std::min(screen.targetCornerA[1], screen.targetCornerB[1]), y1 = std::max(screen.targetCornerA[1], screen.targetCornerB[1]);
  std::vector<Face> out;
  for (const Face& f : faces) {
    bool in = true;
    for (int32_t v : {f.a, f.b, f.c})
      in = in && view[v].x >= x0 && view[v].x < x1 && view[v].y >= y0 && view[v].y < y1;
    if (in) out.push_back(f);
  }
  return out;
}

// ------------------------------------------------------------ scenes

// fitMeshToUnitCube reads 16 bytes a record: room after the last one.
void fitToUnitCube(std::vector<Vec3>* positions) {
  const size_t n = positions->size();
  positions->resize(n + 2);
  fitMeshToUnitCube(positions->data(), (int32_t)n);
  positions->resize(n);
}

void addBox(Geometry* g, Vec3 lo, Vec3 hi, bool withTop) {
  const int32_t base = (int32_t)g->positions.size();
  for (int i = 0; i < 8; ++i)
    g->positions.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
  // Two triangles per side: -x, +x, -y, +y (the top), -z, +z.
  const int quads[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  for (int q = 0; q < 6; ++q) {
    if (!withTop && q == 3) continue;
    const int* s = quads[q];
    g->faces.push_back({base + s[0], base + s[1], base + s[2]});
    g->faces.push_back({base + s[0], base + s[2], base + s[3]});
  }
}

// Closed and open boxes (one inside another), small triangles scattered
// through the cube, coplanar duplicates (the same corners, and the same
// triangle over other vertices), degenerate faces, faces below a grid cell
// and faces partly off the grid, in shuffled order.
Geometry makeScene(uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  Geometry g;
  addBox(&g, {-0.9f, -0.9f, -0.9f}, {0.9f, 0.9f, 0.9f}, seed % 2 == 0);
  addBox(&g, {-0.3f, -0.2f, -0.3f}, {0.2f, 0.3f, 0.25f}, true);
  addBox(&g, {0.3f, 0.3f, 0.3f}, {0.6f, 0.5f, 0.7f}, false);
  const int scattered = 120;
  for (int i = 0; i < scattered; ++i) {
    const Vec3 c{unit(rng), unit(rng), unit(rng)};
    const float size = (i % 7 == 0) ? 0.001f : 0.12f;
    const int32_t base = (int32_t)g.positions.size();
    for (int k = 0; k < 3; ++k) g.positions.push_back({c.x + size * unit(rng), c.y + size * unit(rng), c.z + size * unit(rng)});
    g.faces.push_back({base, base + 1, base + 2});
    if (i % 5 == 0) g.faces.push_back({base, base + 1, base + 2});  // the same corners again
    if (i % 6 == 0) {                                                // the same triangle over new vertices
      for (int k = 0; k < 3; ++k) g.positions.push_back(g.positions[base + k]);
      g.faces.push_back({base + 5, base + 4, base + 3});
    }
    if (i % 9 == 0) g.faces.push_back({base, base, base + 1});  // degenerate
  }
  g.faces.push_back({0, 0, 0});
  // Far out along x: partly beyond the grid once rotated.
  const int32_t base = (int32_t)g.positions.size();
  g.positions.push_back({1.0f, 1.0f, 1.0f});
  g.positions.push_back({0.95f, 0.6f, 1.0f});
  g.positions.push_back({0.7f, 1.0f, 0.9f});
  g.faces.push_back({base, base + 1, base + 2});
  std::shuffle(g.faces.begin(), g.faces.end(), rng);
  fitToUnitCube(&g.positions);
  return g;
}

// ------------------------------------------------------------ helpers

template <typename T>
bool sameRecords(const std::vector<T>& a, const T* b, size_t n) {
  return a.size() == n && (n == 0 || std::memcmp(a.data(), b, n * sizeof(T)) == 0);
}

bool statusShows(const char* text) {
  std::vector<uint32_t> expected(500 * 30, 0);
  drawText(5, 5, expected.data(), 500, 30, text);
  return std::memcmp(expected.data(), statusBuffer, expected.size() * sizeof(uint32_t)) == 0;
}

int manyWorkers() { return std::max(7, platformProcessorCount() + 1); }

class FaceRemovalTest : public MeshStoreTest {
 protected:
  static void install(const Geometry& g) { installTestMesh(g.positions, g.faces); }
  // viewVertexPositions as a frame would leave them: rotated, zoomed and
  // moved to the viewport centre.
  static void setFrameView(int x, int y, int z, float zoomFactor) {
    float m[9];
    buildRotationMatrix(x, y, z, m);
    scaleMatrix3(m, zoomFactor);
    transformPoints(meshStore.vertexPositions, meshStore.viewVertexPositions, meshStore.vertexCount, m);
    for (int32_t v = 0; v < meshStore.vertexCount; ++v) {
      meshStore.viewVertexPositions[v].x += (float)(screen.viewWidth / 2);
      meshStore.viewVertexPositions[v].y += (float)(screen.viewHeight / 2);
    }
  }
};

// ------------------------------------------------------------ inside faces

// The kept faces and their order match the four-worker reference version on
// every scene, whether the views go to one, two or many workers.
TEST_F(FaceRemovalTest, InsideFacesMatchTheReferenceForAnyWorkerCount) {
  for (uint32_t seed : {11u, 12u, 13u}) {
    const Geometry scene = makeScene(seed);
    const std::vector<Face> expected = referenceRemoveInsideFaces(scene);
    ASSERT_LT(expected.size(), scene.faces.size()) << "the scene should hide something";
    for (int workers : {1, 2, manyWorkers()}) {
      install(scene);
      ASSERT_TRUE(removeInsideFaces(meshStore, workers));
      EXPECT_TRUE(sameRecords(expected, meshStore.faceVertices, (size_t)meshStore.faceCount)) << "seed " << seed << ", " << workers;
      EXPECT_EQ(meshStore.vertexCount, (int32_t)scene.positions.size());
      EXPECT_TRUE(sameRecords(scene.positions, meshStore.vertexPositions, (size_t)meshStore.vertexCount));
    }
  }
}

// Named outcomes: an enclosed closed box goes whole and its shell stays
// whole; an open box keeps its inner faces; faces that cover no cell centre
// in any view stay on the outside (a tiny face or a tiny closed tetrahedron
// beside the box) and go inside it; both
// of two faces on the same corners stay.
TEST_F(FaceRemovalTest, InsideFacesKnownOutcomes) {
  struct Case {
    const char* what;
    Geometry mesh;
    std::vector<int> kept;  // face indices; empty = every face
  };
  auto box = [](bool withTop) {
    Geometry g;
    addBox(&g, {-1, -1, -1}, {1, 1, 1}, withTop);
    return g;
  };
  auto boxAnd = [&](std::vector<Vec3> corners, bool duplicateFirstFace) {
    Geometry g = box(true);
    const int32_t base = (int32_t)g.positions.size();
    for (const Vec3& p : corners) g.positions.push_back(p);
    for (int32_t k = 0; k + 2 < (int32_t)corners.size(); k += 3) g.faces.push_back({base + k, base + k + 1, base + k + 2});
    if (duplicateFirstFace) g.faces.push_back(g.faces[0]);
    fitToUnitCube(&g.positions);
    return g;
  };
  // A closed tetrahedron 0.0002 across beside the box: none of its faces
  // covers a cell centre in any view.
  std::vector<Vec3> tetrahedron;
  {
    const Vec3 c[4] = {{1.2f, 0, 0}, {1.2002f, 0, 0}, {1.2f, 0.0002f, 0}, {1.2f, 0, 0.0002f}};
    const int sides[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (const auto& side : sides)
      for (int k : side) tetrahedron.push_back(c[k]);
  }
  Geometry nested = box(true);
  addBox(&nested, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true);
  std::vector<int> shell(12);
  for (int f = 0; f < 12; ++f) shell[f] = f;
  Case cases[] = {
      {"cube in a cube", nested, shell},
      {"open box", box(false), {}},
      {"tiny face beside the box", boxAnd({{1.2f, 0.0f, 0.0f}, {1.2001f, 0.0f, 0.0f}, {1.2f, 0.0001f, 0.0f}}, false),
       {}},
      {"tiny face inside the box", boxAnd({{0.2f, 0.0f, 0.0f}, {0.2001f, 0.0f, 0.0f}, {0.2f, 0.0001f, 0.0f}}, false),
       shell},
      {"tiny closed tetrahedron beside the box", boxAnd(tetrahedron, false), {}},
      {"two faces on the same corners", boxAnd({}, true), {}},
  };
  for (const Case& c : cases) {
    install(c.mesh);
    ASSERT_TRUE(removeInsideFaces(meshStore)) << c.what;
    std::vector<Face> expected;
    if (c.kept.empty()) expected = c.mesh.faces;
    for (int f : c.kept) expected.push_back(c.mesh.faces[f]);
    EXPECT_TRUE(sameRecords(expected, meshStore.faceVertices, (size_t)meshStore.faceCount)) << c.what << ": " << meshStore.faceCount;
  }
}

TEST_F(FaceRemovalTest, EmptyMeshStaysEmpty) {
  install(Geometry{{{0, 0, 0}}, {}});
  EXPECT_TRUE(removeInsideFaces(meshStore));
  EXPECT_EQ(meshStore.faceCount, 0);
}

// ------------------------------------------------------------ front cropping

// Against the 27-view reference version over the refitted view positions, under
// several frame views, with two and many workers; the view positions are
// left refitted.
TEST_F(FaceRemovalTest, CropFrontMatchesTheReference) {
  const int views[3][3] = {{0, 0, 0}, {40, 200, 17}, {128, 64, 250}};
  for (uint32_t seed : {21u, 22u}) {
    const Geometry scene = makeScene(seed);
    for (const auto& v : views) {
      install(scene);
      setFrameView(v[0], v[1], v[2], screen.viewHeight * 0.45f);
      std::vector<Vec3> fitted(meshStore.viewVertexPositions, meshStore.viewVertexPositions + meshStore.vertexCount);
      fitToUnitCube(&fitted);
      const std::vector<Face> expected = referenceCropFront(fitted, scene.faces);
      for (int workers : {2, manyWorkers()}) {
        install(scene);
        setFrameView(v[0], v[1], v[2], screen.viewHeight * 0.45f);
        ASSERT_TRUE(cropFront(meshStore, workers));
        EXPECT_TRUE(sameRecords(expected, meshStore.faceVertices, (size_t)meshStore.faceCount)) << seed << " view " << v[0];
        EXPECT_TRUE(sameRecords(fitted, meshStore.viewVertexPositions, (size_t)meshStore.vertexCount));
      }
    }
  }
}

// A closed sphere keeps the half facing the viewer and a margin around its
// silhouette: 17 angle steps (24 degrees) about x and y at once tilt the view
// by up to 34 degrees; nothing further behind is kept.
TEST_F(FaceRemovalTest, CropFrontKeepsTheFrontOfASphere) {
  Geometry sphere;
  makeSphere(4000, &sphere.positions, &sphere.faces);
  install(sphere);
  setFrameView(30, 60, 90, screen.viewHeight * 0.45f);
  const std::vector<Vec3> view(meshStore.viewVertexPositions, meshStore.viewVertexPositions + meshStore.vertexCount);
  ASSERT_TRUE(cropFront(meshStore));
  std::vector<uint8_t> kept(sphere.faces.size(), 0);
  for (int32_t f = 0, k = 0; f < (int32_t)sphere.faces.size() && k < meshStore.faceCount; ++f)
    if (std::memcmp(&sphere.faces[f], &meshStore.faceVertices[k], sizeof(Face)) == 0) kept[f] = 1, ++k;
  // The sphere is centred in view space: a face's direction is its centre's.
  const float limit = std::sin(34.0f * 3.14159265f / 180.0f);
  int frontKept = 0, front = 0;
  for (size_t f = 0; f < sphere.faces.size(); ++f) {
    const Vec3 &a = view[sphere.faces[f].a], &b = view[sphere.faces[f].b], &c = view[sphere.faces[f].c];
    const float cx = (a.x + b.x + c.x) / 3 - screen.viewWidth / 2, cy = (a.y + b.y + c.y) / 3 - screen.viewHeight / 2;
    const float cz = (a.z + b.z + c.z) / 3;
    const float r = std::sqrt(cx * cx + cy * cy + cz * cz), depth = cz / r;
    if (depth < -0.2f) front++, frontKept += kept[f];
    if (depth > limit + 0.1f) {
      EXPECT_FALSE(kept[f]) << f << " seen from behind at " << depth;
    }
  }
  EXPECT_GT(frontKept, front * 95 / 100);
  EXPECT_GT(meshStore.faceCount, (int32_t)sphere.faces.size() / 2);
}

// ------------------------------------------------------------ area clipping

TEST_F(FaceRemovalTest, ClipFacesToAreaCases) {
  // Corners at x = 10, 20, 30 and y = 10, 20, 30 of a flat grid of faces.
  Geometry g;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) g.positions.push_back({10.0f + 10 * i, 10.0f + 10 * j, 0});
  g.faces = {{0, 1, 3}, {1, 4, 3}, {1, 2, 4}, {2, 5, 4}, {3, 4, 6}, {4, 7, 6}, {4, 5, 7}, {5, 8, 7}};
  struct Case {
    float ax, ay, bx, by;
    std::vector<int> kept;  // indices into g.faces; all of them = unchanged
  };
  const Case cases[] = {
      {0, 0, 1e6f, 1e6f, {0, 1, 2, 3, 4, 5, 6, 7}},     // everything
      {10, 10, 30, 30, {0, 1}},                        // right and bottom ends excluded
      {30, 30, 10, 10, {0, 1}},                        // corners given the other way round
      {10, 10, 30.01f, 30, {0, 1, 2, 3}},              // x = 30 now inside
      {10.01f, 0, 100, 100, {2, 3, 6, 7}},             // x = 10 outside on the left
      {0, 0, 5, 5, {}},                                // nothing
  };
  for (const Case& c : cases) {
    install(g);
    std::memcpy(meshStore.viewVertexPositions, g.positions.data(), g.positions.size() * sizeof(Vec3));
    screen.targetCornerA[0] = c.ax, screen.targetCornerA[1] = c.ay, screen.targetCornerB[0] = c.bx, screen.targetCornerB[1] = c.by;
    Face* before = meshStore.faceVertices;
    std::vector<Face> expected;
    for (int k : c.kept) expected.push_back(g.faces[k]);
    const bool all = expected.size() == g.faces.size();
    EXPECT_EQ(clipFacesToArea(meshStore, targetAreaSetting()), !all) << c.ax << " " << c.bx;
    EXPECT_TRUE(sameRecords(expected, meshStore.faceVertices, (size_t)meshStore.faceCount)) << c.ax << " " << c.bx;
    if (all) {
      EXPECT_EQ(meshStore.faceVertices, before);
    }
  }
}

TEST_F(FaceRemovalTest, ClipFacesToAreaMatchesTheReference) {
  for (uint32_t seed : {31u, 32u, 33u}) {
    std::vector<Vec3> positions;
    std::vector<Face> faces;
    makeRandomMesh(seed, 400, 1500, &positions, &faces);
    installTestMesh(positions, faces);
    setFrameView(seed * 7, seed * 3, seed, screen.viewHeight * 0.4f);
    const std::vector<Vec3> view(meshStore.viewVertexPositions, meshStore.viewVertexPositions + meshStore.vertexCount);
    screen.targetCornerA[0] = screen.viewWidth * 0.7f, screen.targetCornerA[1] = screen.viewHeight * 0.2f;
    screen.targetCornerB[0] = screen.viewWidth * 0.25f, screen.targetCornerB[1] = screen.viewHeight * 0.9f;
    const std::vector<Face> expected = referenceClip(view, faces);
    ASSERT_TRUE(clipFacesToArea(meshStore, targetAreaSetting()));
    EXPECT_TRUE(sameRecords(expected, meshStore.faceVertices, (size_t)meshStore.faceCount)) << seed;
  }
}

// ------------------------------------------------------------ progress and memory

TEST_F(FaceRemovalTest, ShowTheirProgressText) {
  const Geometry scene = makeScene(41);
  for (bool crop : {false, true}) {
    install(scene);
    setFrameView(0, 0, 0, screen.viewHeight * 0.45f);
    fillWords(statusBuffer, 500 * 30, 0);
    ASSERT_TRUE(crop ? cropFront(meshStore) : removeInsideFaces(meshStore));
    EXPECT_TRUE(statusShows("Remove inside faces ..")) << crop;
  }
}

// The work buffers or the new face array missing: the message once, the
// mesh as it was (the progress text was up before the work started).
TEST_F(FaceRemovalTest, WithoutMemoryTheMeshStaysAsItWas) {
  const Geometry scene = makeScene(51);
  enum Op { inside, crop, clip };
  for (Op op : {inside, crop, clip}) {
    for (int failing : {1, 2}) {
      if (op == clip && failing == 2) continue;  // one array only
      install(scene);
      setFrameView(0, 0, 0, screen.viewHeight * 0.45f);
      screen.targetCornerA[0] = screen.targetCornerA[1] = 0;
      screen.targetCornerB[0] = screen.viewWidth / 2.0f, screen.targetCornerB[1] = screen.viewHeight / 2.0f;
      Face* before = meshStore.faceVertices;
      fillWords(statusBuffer, 500 * 30, 0);
      const int workers = failing == 1 ? 2 : manyWorkers();
      pageAllocFailAfter(failing);
      testing::internal::CaptureStderr();
      const bool replaced = op == inside ? removeInsideFaces(meshStore, workers) : op == crop ? cropFront(meshStore, workers) : clipFacesToArea(meshStore, targetAreaSetting());
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n") << op << " " << failing;
      pageAllocFailAfter(0);
      EXPECT_FALSE(replaced);
      EXPECT_EQ(meshStore.faceVertices, before);
      EXPECT_TRUE(sameRecords(scene.faces, meshStore.faceVertices, (size_t)meshStore.faceCount));
      EXPECT_TRUE(sameRecords(scene.positions, meshStore.vertexPositions, (size_t)meshStore.vertexCount));
      if (op != clip) {
        EXPECT_TRUE(statusShows("Remove inside faces .."));
      }
    }
  }
}

}  // namespace
