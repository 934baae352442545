// Collided-edge detection and inside-edge smoothing against a reference
// version: the per-edge scan of all faces in order, with its own scalar copy
// of the segment-triangle test and its near-parallel guard, byte for byte: flags, count and moved positions, on random soups, lattice meshes
// full of touching and coplanar configurations, tilted flat grids,
// interpenetrating spheres, degenerate and duplicate faces.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "mesh/analysis.h"
#include "mesh/mesh_store.h"
#include "meshops/collided_edges.h"
#include "meshops/edge_list.h"
#include "meshops/normals.h"
#include "meshops/segment_hits_triangle.h"
#include "platform/platform.h"
#include "render/screen.h"
#include "shell/panel_images.h"
#include "shell/status.h"
#include "render/draw_text.h"
#include "tests/test_support.h"

namespace {

// ------------------------------------------------------------ reference

float rcp(float x) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))); }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
float dot(Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y) + (a.z * b.z + 0.0f); }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

bool referenceHit(Vec3 o, Vec3 d, float length, Vec3 v0, Vec3 v1, Vec3 v2, float* t) {
  Vec3 e1 = sub(v1, v0), e2 = sub(v2, v0);
  Vec3 p = cross(d, e2);
  float invDet = rcp(dot(e1, p));
  Vec3 tv = sub(o, v0);
  float u = dot(tv, p) * invDet;
  if (!(-0.0001f < u && u <= 1.0001f)) return false;
  Vec3 q = cross(tv, e1);
  float v = dot(d, q) * invDet;
  if (!(v > -0.0001f && u + v <= 1.0001f)) return false;
  float s = dot(e2, q) * invDet;
  if (!(0.000001f < s && s <= length)) return false;
  const float det = dot(e1, p);
  if (!((double)det * det >= 1e-8 * (double)dot(e1, e1) * (double)dot(e2, e2))) return false;
  *t = s;
  return true;
}

// First face hit by edge e, in face order; -1 when none.
int32_t referenceFirstHit(int32_t e, float* t) {
  const int32_t a = meshStore.edgeList[e].lower, b = meshStore.edgeList[e].higher;
  const Vec3 o = meshStore.vertexPositions[b];
  const Vec3 d = sub(meshStore.vertexPositions[a], o);
  const float length = std::sqrt(dot(d, d));
  const Vec3 dir = scale(d, rcp(length));
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    const Face& g = meshStore.faceVertices[f];
    if (g.a == a || g.b == a || g.c == a || g.a == b || g.b == b || g.c == b) continue;
    if (referenceHit(o, dir, length, meshStore.vertexPositions[g.a], meshStore.vertexPositions[g.b], meshStore.vertexPositions[g.c], t)) return f;
  }
  return -1;
}

std::vector<uint8_t> referenceFlags(int32_t* count) {
  std::vector<uint8_t> flags((size_t)meshStore.edgeCount / 8 + 32, 0);
  *count = 0;
  float t;
  for (int32_t e = 0; e < meshStore.edgeCount; ++e) {
    if (referenceFirstHit(e, &t) < 0) continue;
    flags[e / 8] |= (uint8_t)(1 << (e % 8));
    ++*count;
  }
  return flags;
}

// The last move of a vertex: crossing point, the edge's other end, the face.
struct LastMove {
  Vec3 crossing, otherEnd;
  int32_t face = -1;
};

std::vector<Vec3> referenceSmoothed(std::vector<LastMove>* moves = nullptr) {
  std::vector<Vec3> out(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount);
  if (moves) moves->assign(meshStore.vertexCount, LastMove{});
  for (int32_t e = 0; e < meshStore.edgeCount; ++e) {
    float t;
    const int32_t f = referenceFirstHit(e, &t);
    if (f < 0) continue;
    const int32_t a = meshStore.edgeList[e].lower, b = meshStore.edgeList[e].higher;
    const Vec3 o = meshStore.vertexPositions[b];
    const Vec3 d = sub(meshStore.vertexPositions[a], o);
    const Vec3 dir = scale(d, rcp(std::sqrt(dot(d, d))));
    const Vec3 h = add(o, scale(dir, t));
    const bool moveB = dot(sub(h, meshStore.vertexPositions[a]), meshStore.faceNormals[f]) < 0.0f;
    if (moveB)
      out[b] = sub(h, scale(dir, 0.008889f));
    else
      out[a] = add(h, scale(dir, 0.008889f));
    if (moves) (*moves)[moveB ? b : a] = {h, meshStore.vertexPositions[moveB ? a : b], f};
  }
  return out;
}

// ------------------------------------------------------------ meshes

struct TestMesh {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

// Independent random triangles, many of them crossing each other.
TestMesh soup(uint32_t seed, int count, float size) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> centre(-1.0f, 1.0f), offset(-size, size);
  TestMesh m;
  for (int i = 0; i < count; ++i) {
    Vec3 c = {centre(random), centre(random), centre(random)};
    for (int k = 0; k < 3; ++k) m.positions.push_back({c.x + offset(random), c.y + offset(random), c.z + offset(random)});
    m.faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  }
  return m;
}

// Corners on a coarse lattice: edges that end exactly on faces, lie in their
// planes, pass through their corners and edges; coincident corners and
// collinear faces; some faces repeated.
TestMesh lattice(uint32_t seed, int vertices, int count, int steps) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> coordinate(-steps, steps);
  std::uniform_int_distribution<int> index(0, vertices - 1);
  TestMesh m;
  for (int i = 0; i < vertices; ++i)
    m.positions.push_back({coordinate(random) / (float)steps, coordinate(random) / (float)steps,
                           coordinate(random) / (float)steps});
  for (int i = 0; i < count; ++i) {
    Face f{index(random), index(random), index(random)};
    if (random() % 10 == 0 && !m.faces.empty()) f = m.faces[random() % m.faces.size()];
    if (random() % 25 == 0) f.c = f.b;
    m.faces.push_back(f);
  }
  return m;
}

// A flat grid turned to a general direction, with a few random faces across
// it: every grid edge lies in the plane of every grid face.
TestMesh tiltedGrid(uint32_t seed, int n, int extra) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> any(-1.0f, 1.0f);
  const float ax = 0.37f, ay = 0.81f;
  TestMesh m;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      float x = -1.0f + 2.0f * i / n, y = -1.0f + 2.0f * j / n;
      float y1 = y * std::cos(ax), z1 = y * std::sin(ax);
      m.positions.push_back({x * std::cos(ay) + z1 * std::sin(ay), y1, -x * std::sin(ay) + z1 * std::cos(ay)});
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      int a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
      m.faces.push_back({a, c, b});
      m.faces.push_back({b, c, d});
    }
  for (int k = 0; k < extra; ++k) {
    int base = (int)m.positions.size();
    for (int c = 0; c < 3; ++c) m.positions.push_back({any(random), any(random), any(random)});
    m.faces.push_back({base, base + 1, base + 2});
  }
  return m;
}

TestMesh twoSpheres(int facesEach, float shift) {
  TestMesh m;
  std::vector<Vec3> p;
  std::vector<Face> f;
  makeSphere(facesEach, &p, &f);
  for (int copy = 0; copy < 2; ++copy) {
    int base = (int)m.positions.size();
    for (Vec3 v : p) m.positions.push_back({v.x + copy * shift, v.y + copy * 0.1f, v.z});
    for (Face g : f) m.faces.push_back({g.a + base, g.b + base, g.c + base});
  }
  return m;
}

// Small triangles, each grazed by a long needle edge (a face (a, b, b), which
// itself is never hit) at an angle just above the near-parallel guard: the
// sines multiply to 1 to 4 times 1e-4, the aim point lies anywhere from half
// a face beyond one side to half beyond the other, and the needle is 100
// times longer than the face, where the rounding of the crossing point is
// largest. Any margin of the face tree that is too narrow loses hits here.
TestMesh grazingNeedles(uint32_t seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0), any(-1.0, 1.0);
  TestMesh m;
  auto unitVector = [&]() {
    for (;;) {
      double x = any(random), y = any(random), z = any(random), l = std::sqrt(x * x + y * y + z * z);
      if (l > 0.1 && l < 1.0) return std::array<double, 3>{x / l, y / l, z / l};
    }
  };
  for (int i = 0; i < count; ++i) {
    const double size = 0.001;
    double c[3] = {any(random) * 0.5, any(random) * 0.5, any(random) * 0.5};
    double p[3][3];
    for (auto& q : p) {
      auto d = unitVector();
      for (int k = 0; k < 3; ++k) q[k] = c[k] + size * d[k];
    }
    const int base = (int)m.positions.size();
    for (auto& q : p) m.positions.push_back({(float)q[0], (float)q[1], (float)q[2]});
    m.faces.push_back({base, base + 1, base + 2});
    // The plane as stored (float corners), its unit normal and an in-plane direction.
    const Vec3 v0 = m.positions[base], v1 = m.positions[base + 1], v2 = m.positions[base + 2];
    const double e1[3] = {(double)v1.x - v0.x, (double)v1.y - v0.y, (double)v1.z - v0.z};
    const double e2[3] = {(double)v2.x - v0.x, (double)v2.y - v0.y, (double)v2.z - v0.z};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    const double l2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
    const double sinCorner = nl / (l1 * l2);
    const double sinSegment = (1.0 + 3.0 * unit(random)) * 1e-4 / sinCorner * (random() & 1 ? 1 : -1);
    if (std::fabs(sinSegment) > 1.0) continue;
    for (double& x : n) x /= nl;
    auto w = unitVector();
    const double wn = w[0] * n[0] + w[1] * n[1] + w[2] * n[2];
    double inPlane[3], d[3];
    for (int k = 0; k < 3; ++k) inPlane[k] = w[k] - wn * n[k];
    const double il = std::sqrt(inPlane[0] * inPlane[0] + inPlane[1] * inPlane[1] + inPlane[2] * inPlane[2]);
    for (int k = 0; k < 3; ++k)
      d[k] = inPlane[k] / il * std::sqrt(1.0 - sinSegment * sinSegment) + n[k] * sinSegment;
    const double u = 2.0 * unit(random) - 0.5, v = 2.0 * unit(random) - 0.5;
    const double length = 1.0, before = (0.1 + 0.9 * unit(random)) * length;
    double start[3], end[3];
    for (int k = 0; k < 3; ++k) {
      const double x = (&v0.x)[k] + u * e1[k] + v * e2[k];
      start[k] = x - before * d[k];
      end[k] = start[k] + length * d[k];
    }
    const int needle = (int)m.positions.size();
    m.positions.push_back({(float)start[0], (float)start[1], (float)start[2]});
    m.positions.push_back({(float)end[0], (float)end[1], (float)end[2]});
    m.faces.push_back({needle, needle + 1, needle + 1});
  }
  return m;
}

const Face cubeFaces[12] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1},
                            {1, 5, 6}, {1, 6, 2}, {2, 6, 7}, {2, 7, 3}, {3, 7, 4}, {3, 4, 0}};

TestMesh twoCubes(Vec3 shift) {
  TestMesh m;
  for (int copy = 0; copy < 2; ++copy) {
    for (int i = 0; i < 8; ++i) {
      Vec3 v = {(i == 1 || i == 2 || i == 5 || i == 6) ? 1.0f : 0.0f, (i == 2 || i == 3 || i == 6 || i == 7) ? 1.0f : 0.0f,
                i >= 4 ? 1.0f : 0.0f};
      if (copy == 1) v = add(v, shift);
      m.positions.push_back(v);
    }
    for (const Face& f : cubeFaces) m.faces.push_back({f.a + 8 * copy, f.b + 8 * copy, f.c + 8 * copy});
  }
  return m;
}

// The surface of the cube [-1, 1]^3 as an n x n grid of squares per side,
// two faces a square, corners shared (welded), turned by `turn` (radians
// about x, then y): six large flat regions, axis-aligned or not.
TestMesh gridBox(int n, float turn) {
  TestMesh m;
  std::vector<int> index((size_t)(n + 1) * (n + 1) * (n + 1), -1);
  auto at = [&](int i, int j, int k) {
    int& slot = index[((size_t)i * (n + 1) + j) * (n + 1) + k];
    if (slot < 0) {
      const float x = -1.0f + 2.0f * i / n, y = -1.0f + 2.0f * j / n, z = -1.0f + 2.0f * k / n;
      const float y1 = y * std::cos(turn) - z * std::sin(turn), z1 = y * std::sin(turn) + z * std::cos(turn);
      slot = (int)m.positions.size();
      m.positions.push_back({x * std::cos(turn) + z1 * std::sin(turn), y1, -x * std::sin(turn) + z1 * std::cos(turn)});
    }
    return slot;
  };
  for (int axis = 0; axis < 3; ++axis)
    for (int side : {0, n})
      for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v) {
          auto corner = [&](int du, int dv) {
            int c[3];
            c[axis] = side, c[(axis + 1) % 3] = u + du, c[(axis + 2) % 3] = v + dv;
            return at(c[0], c[1], c[2]);
          };
          const int a = corner(0, 0), b = corner(1, 0), c = corner(1, 1), d = corner(0, 1);
          m.faces.push_back({a, b, c});
          m.faces.push_back({a, c, d});
        }
  return m;
}

// A UV sphere with one vertex at each pole and fans of faces around them.
TestMesh weldedSphere(int rings, int segments) {
  TestMesh m;
  m.positions.push_back({0, 1, 0});
  for (int r = 1; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const double theta = M_PI * r / rings, phi = 2.0 * M_PI * s / segments;
      m.positions.push_back({(float)(std::sin(theta) * std::cos(phi)), (float)std::cos(theta),
                             (float)(std::sin(theta) * std::sin(phi))});
    }
  m.positions.push_back({0, -1, 0});
  const int south = (int)m.positions.size() - 1;
  auto at = [&](int r, int s) { return 1 + (r - 1) * segments + s % segments; };
  for (int s = 0; s < segments; ++s) m.faces.push_back({0, at(1, s), at(1, s + 1)});
  for (int r = 1; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      m.faces.push_back({at(r, s), at(r + 1, s), at(r, s + 1)});
      m.faces.push_back({at(r, s + 1), at(r + 1, s), at(r + 1, s + 1)});
    }
  for (int s = 0; s < segments; ++s) m.faces.push_back({at(rings - 1, s), south, at(rings - 1, s + 1)});
  return m;
}

// Every face with corners of its own (all seams unwelded).
TestMesh unwelded(const TestMesh& welded) {
  TestMesh m;
  for (const Face& f : welded.faces) {
    const int base = (int)m.positions.size();
    for (int v : {f.a, f.b, f.c}) m.positions.push_back(welded.positions[v]);
    m.faces.push_back({base, base + 1, base + 2});
  }
  return m;
}

// A right triangle in the plane z = 0 and a needle edge (a face (a, b, b))
// through its middle at `degrees` to the plane, along x.
TestMesh shallowCrossing(float degrees) {
  const float r = degrees * 3.14159265f / 180.0f;
  TestMesh m;
  m.positions = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}};
  m.positions.push_back({-0.3f - std::cos(r), -0.3f, -std::sin(r)});
  m.positions.push_back({-0.3f + std::cos(r), -0.3f, std::sin(r)});
  m.faces = {{0, 1, 2}, {3, 4, 4}};
  return m;
}

// ------------------------------------------------------------ fixture

class CollidedEdgesTest : public testing::Test {
 protected:
  void SetUp() override { setUpTestScreen(); }
  void TearDown() override { releaseCollidedEdgeFlags(analysis); }

  // Installs the mesh as it stands (no fit), with its edge table and normals.
  void install(const TestMesh& m) {
    installTestMesh(m.positions, m.faces);
    meshStore.edgeCount = buildEdgeList(meshStore);
    computeMeshNormals(meshStore, 200);
  }

  std::vector<uint8_t> detect() {
    EXPECT_TRUE(createCollidedEdgeFlags(meshStore, analysis));
    detectCollidedEdges(meshStore, analysis);
    return std::vector<uint8_t>(analysis.collidedEdgeFlags, analysis.collidedEdgeFlags + meshStore.edgeCount / 8 + 32);
  }

  void expectSameAsReference(const TestMesh& m, const std::string& what) {
    install(m);
    int32_t expectedCount;
    std::vector<uint8_t> expected = referenceFlags(&expectedCount);
    std::vector<Vec3> expectedPositions = referenceSmoothed();
    std::vector<uint8_t> got = detect();
    EXPECT_EQ(analysis.collidedEdgeCount, expectedCount) << what;
    EXPECT_EQ(got, expected) << what;
    smoothInsideEdges(meshStore);
    EXPECT_EQ(memcmp(meshStore.vertexPositions, expectedPositions.data(), expectedPositions.size() * sizeof(Vec3)), 0) << what;
  }
};

// ------------------------------------------------------------ tests

TEST(SegmentHitsTriangle, MatchesTheScalarReferenceVersion) {
  std::mt19937 random(77);
  std::uniform_real_distribution<float> any(-1.0f, 1.0f);
  int hits = 0;
  for (int i = 0; i < 200000; ++i) {
    Vec3 o = {any(random), any(random), any(random)}, d = {any(random), any(random), any(random)};
    float length = std::sqrt(dot(d, d));
    d = scale(d, rcp(length));
    Vec3 v0 = {any(random), any(random), any(random)}, v1 = {any(random), any(random), any(random)},
         v2 = {any(random), any(random), any(random)};
    if (i % 7 == 0) v2 = v1;
    float t1 = -1, t2 = -1;
    bool a = referenceHit(o, d, length, v0, v1, v2, &t1);
    bool b = segmentHitsTriangle(o, d, length, v0, v1, v2, &t2);
    ASSERT_EQ(a, b) << i;
    if (a) {
      EXPECT_EQ(memcmp(&t1, &t2, 4), 0) << i;
    }
    hits += a;
  }
  EXPECT_GT(hits, 1000);
}

TEST(SegmentHitsTriangle, EndsAndParallelSegments) {
  const Vec3 v0 = {0, 0, 0}, v1 = {1, 0, 0}, v2 = {0, 1, 0};
  float t = 0;
  struct Case {
    const char* what;
    Vec3 o, d;
    float length;
    bool hit;
  } cases[] = {
      {"ends exactly on the face", {0.25f, 0.25f, 1}, {0, 0, -1}, 1.0f, true},
      {"stops short of the face", {0.25f, 0.25f, 1}, {0, 0, -1}, 0.999f, false},
      {"crosses from behind", {0.25f, 0.25f, -1}, {0, 0, 1}, 2.0f, true},
      {"starts on the face", {0.25f, 0.25f, 0}, {0, 0, 1}, 1.0f, false},
      {"lies in the plane", {-0.5f, 0.25f, 0}, {1, 0, 0}, 2.0f, false},
      {"misses beside the face", {0.8f, 0.8f, 1}, {0, 0, -1}, 2.0f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(segmentHitsTriangle(c.o, c.d, c.length, v0, v1, v2, &t), c.hit) << c.what;
  ASSERT_TRUE(segmentHitsTriangle({0.25f, 0.25f, 1}, {0, 0, -1}, 1.0f, v0, v1, v2, &t));
  EXPECT_LE(t, 1.0f);
  EXPECT_NEAR(t, 1.0f, 0.001f);  // through the approximate reciprocal of det
}

TEST_F(CollidedEdgesTest, MatchesTheFullScan) {
  struct Case {
    const char* what;
    TestMesh mesh;
  } cases[] = {
      {"soup of small triangles", soup(1, 1500, 0.15f)},
      {"soup of large triangles", soup(2, 300, 0.8f)},
      {"lattice, coarse", lattice(3, 60, 800, 2)},
      {"lattice, finer", lattice(4, 400, 1500, 4)},
      {"lattice, thin", lattice(5, 2000, 2500, 8)},
      {"tilted grid", tiltedGrid(6, 24, 40)},
      {"tilted fine grid", tiltedGrid(7, 45, 0)},
      {"interpenetrating spheres", twoSpheres(1500, 0.9f)},
      {"interpenetrating spheres, tree built on four workers", twoSpheres(2200, 0.9f)},
      {"interpenetrating cubes", twoCubes({0.5f, 0.25f, 0.4f})},
      {"touching cubes", twoCubes({1.0f, 0.0f, 0.0f})},
      {"cubes meeting at a corner plane", twoCubes({0.5f, 0.5f, 1.0f})},
      {"needles grazing small faces", grazingNeedles(12, 3000)},
      {"turned subdivided box", gridBox(10, 0.37f)},
      {"unwelded turned box", unwelded(gridBox(5, 0.37f))},
  };
  for (const Case& c : cases) expectSameAsReference(c.mesh, c.what);
  // The shared random mesh: random corners, deleted and repeated-corner faces.
  TestMesh random;
  makeRandomMesh(9, 300, 1200, &random.positions, &random.faces);
  expectSameAsReference(random, "random mesh");
}

// Collided and seam counts of named meshes. Sound meshes give 0: their
// edges lie in the planes of their flat neighbours, where the test's
// determinant is only rounding. Crossings are found down to 1 degree; an
// unwelded mesh's edges end on the corners of the faces across its seams,
// and all those hits are counted as seam hits.
TEST_F(CollidedEdgesTest, NamedMeshCounts) {
  TestMesh poleCopies;  // a copy of each pole vertex per segment
  makeSphere(20000, &poleCopies.positions, &poleCopies.faces);
  struct Case {
    const char* what;
    TestMesh mesh;
    int collided;  // -1: some
    int atSeams;   // -1: some, fewer than collided
  } cases[] = {
      {"fine UV sphere", weldedSphere(100, 200), 0, 0},
      {"UV sphere with unwelded poles", poleCopies, -1, -2},
      {"subdivided box", gridBox(12, 0.0f), 0, 0},
      {"subdivided box, turned", gridBox(16, 0.37f), 0, 0},
      {"interpenetrating cubes", twoCubes({0.5f, 0.25f, 0.4f}), 12, 0},
      {"crossing at 1 degree", shallowCrossing(1.0f), 1, 0},
      {"crossing at 0.1 degree", shallowCrossing(0.1f), 1, 0},
      {"unwelded cube", unwelded(gridBox(1, 0.0f)), -1, -2},
      {"unwelded turned box", unwelded(gridBox(4, 0.37f)), -1, -2},
      {"unwelded interpenetrating cubes", unwelded(twoCubes({0.5f, 0.25f, 0.4f})), -1, -1},
  };
  for (const Case& c : cases) {
    install(c.mesh);
    detect();
    if (c.collided >= 0) {
      EXPECT_EQ(analysis.collidedEdgeCount, c.collided) << c.what;
    } else {
      EXPECT_GT(analysis.collidedEdgeCount, 0) << c.what;
    }
    if (c.atSeams >= 0) {
      EXPECT_EQ(analysis.collidedSeamEdgeCount, c.atSeams) << c.what;
    }
    if (c.atSeams == -1) {
      EXPECT_GT(analysis.collidedSeamEdgeCount, 0) << c.what;
      EXPECT_LT(analysis.collidedSeamEdgeCount, analysis.collidedEdgeCount) << c.what;
    }
    if (c.atSeams == -2) {
      EXPECT_EQ(analysis.collidedSeamEdgeCount, analysis.collidedEdgeCount) << c.what;  // all of them
    }
  }
}

TEST_F(CollidedEdgesTest, SeparateCubesHaveNoCollidedEdges) {
  install(twoCubes({2.0f, 0.5f, 0.0f}));
  std::vector<uint8_t> flags = detect();
  EXPECT_EQ(analysis.collidedEdgeCount, 0);
  EXPECT_EQ(flags, std::vector<uint8_t>(flags.size(), 0));
}

// Both cubes have edges through the other's faces; smoothing pulls each moved
// end to 0.008889 before the pierced face, on its far side seen from the
// other end, and the edge no longer pierces it.
TEST_F(CollidedEdgesTest, InterpenetratingCubesAreMarkedAndSmoothed) {
  install(twoCubes({0.5f, 0.3f, 0.2f}));
  detect();
  bool first = false, second = false;
  for (int32_t e = 0; e < meshStore.edgeCount; ++e) {
    if (!((analysis.collidedEdgeFlags[e / 8] >> (e % 8)) & 1)) continue;
    (meshStore.edgeList[e].lower < 8 ? first : second) = true;
  }
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  std::vector<Vec3> before(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount);
  std::vector<LastMove> moves;
  std::vector<Vec3> expected = referenceSmoothed(&moves);
  smoothInsideEdges(meshStore);
  EXPECT_EQ(memcmp(meshStore.vertexPositions, expected.data(), expected.size() * sizeof(Vec3)), 0);
  int moved = 0;
  for (int32_t v = 0; v < meshStore.vertexCount; ++v) {
    if (memcmp(&before[v], &meshStore.vertexPositions[v], sizeof(Vec3)) == 0) continue;
    ++moved;
    ASSERT_GE(moves[v].face, 0) << v;
    const Vec3 n = meshStore.faceNormals[moves[v].face];
    const Vec3 p = meshStore.vertexPositions[v];
    const Vec3 fromCrossing = sub(p, moves[v].crossing);
    EXPECT_NEAR(std::sqrt(dot(fromCrossing, fromCrossing)), 0.008889f, 0.00001f) << v;
    EXPECT_LT(dot(fromCrossing, n) * dot(sub(moves[v].otherEnd, moves[v].crossing), n), 0.0f) << v;
  }
  EXPECT_GT(moved, 0);
}

TEST_F(CollidedEdgesTest, ShowProgressTexts) {
  install(twoCubes({0.5f, 0.3f, 0.2f}));
  std::vector<uint32_t> expected(500 * 30);
  struct Case {
    const char* text;
    void (*run)();
  } cases[] = {{"Collided edges detecting ..", [] {
                  createCollidedEdgeFlags(meshStore, analysis);
                  detectCollidedEdges(meshStore, analysis);
                }},
               {"Smooth inside edges..", [] { smoothInsideEdges(meshStore); }}};
  for (const Case& c : cases) {
    showStatus(c.text);
    std::copy(statusBuffer, statusBuffer + 500 * 30, expected.begin());
    showStatus("");
    c.run();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), statusBuffer)) << c.text;
  }
}

// Every allocation in turn fails: "Memory fail." once, the flags clear and the
// count 0, the positions untouched; then the runs succeed.
TEST_F(CollidedEdgesTest, MemoryFailureLeavesTheMeshAsItWas) {
  install(soup(11, 200, 0.4f));
  int32_t expectedCount;
  std::vector<uint8_t> expectedFlags = referenceFlags(&expectedCount);
  std::vector<Vec3> expectedPositions = referenceSmoothed();
  std::vector<Vec3> before(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount);
  ASSERT_TRUE(createCollidedEdgeFlags(meshStore, analysis));
  for (int failing = 1;; ++failing) {
    memset(analysis.collidedEdgeFlags, 0, meshStore.edgeCount / 8 + 32);
    pageAllocFailAfter(failing);
    testing::internal::CaptureStderr();
    detectCollidedEdges(meshStore, analysis);
    std::string messages = testing::internal::GetCapturedStderr();
    pageAllocFailAfter(0);
    std::vector<uint8_t> flags(analysis.collidedEdgeFlags, analysis.collidedEdgeFlags + meshStore.edgeCount / 8 + 32);
    if (messages.empty()) {
      EXPECT_GT(failing, 2);
      EXPECT_EQ(flags, expectedFlags);
      EXPECT_EQ(analysis.collidedEdgeCount, expectedCount);
      break;
    }
    EXPECT_EQ(messages, "message: Memory fail.\n") << failing;
    EXPECT_EQ(analysis.collidedEdgeCount, 0);
    EXPECT_EQ(flags, std::vector<uint8_t>(flags.size(), 0));
  }
  for (int failing = 1;; ++failing) {
    pageAllocFailAfter(failing);
    testing::internal::CaptureStderr();
    smoothInsideEdges(meshStore);
    std::string messages = testing::internal::GetCapturedStderr();
    pageAllocFailAfter(0);
    if (messages.empty()) {
      EXPECT_GT(failing, 2);
      EXPECT_EQ(memcmp(meshStore.vertexPositions, expectedPositions.data(), before.size() * sizeof(Vec3)), 0);
      break;
    }
    EXPECT_EQ(messages, "message: Memory fail.\n") << failing;
    EXPECT_EQ(memcmp(meshStore.vertexPositions, before.data(), before.size() * sizeof(Vec3)), 0) << failing;
  }
  releaseCollidedEdgeFlags(analysis);
  pageAllocFailAfter(1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(createCollidedEdgeFlags(meshStore, analysis));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n");
  pageAllocFailAfter(0);
  EXPECT_EQ(analysis.collidedEdgeFlags, nullptr);
}

}  // namespace
