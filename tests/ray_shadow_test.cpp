// Mode 22, ray-casted shadows: the tree search against a plain scan of all
// faces (per ray, and whole pictures against a reference version of the
// filler kept here), no isolated black pixels under a grazing light, the
// face being drawn, the segment's end, two fragments within the depth window,
// row 0, and the two builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "mesh/mesh_store.h"
#include "core/nearest_point_on_triangle.h"
#include "mesh/read_3ds.h"
#include "meshops/prepare_mesh.h"
#include "meshops/segment_hits_triangle.h"
#include "render/advanced/phong.h"
#include "render/advanced/phong_batch.h"
#include "render/advanced/ray_shadow_span.h"
#include "render/frame_driver.h"
#include "render/lights.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/settings.h"
#include "tests/lit_reference.h"
#include "tests/test_support.h"

namespace {

using litref::pixel;

// ------------------------------------------------ reference version

// The shadow test of the filler: every face in order except the drawn one, the
// first hit ends the light.
bool plainBlocked(const Vec3& light, const Vec3& dir, float length, int32_t drawn) {
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    if (f == drawn) continue;
    const Face& g = meshStore.faceVertices[f];
    float t;
    if (segmentHitsTriangle(light, dir, length, meshStore.viewVertexPositions[g.a], meshStore.viewVertexPositions[g.b],
                            meshStore.viewVertexPositions[g.c], &t))
      return true;
  }
  return false;
}

float rcp(float x) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))); }

// The surface point of pixel (x, y) at depth z: the point of the drawn face
// nearest to it.
Vec3 surfacePoint(int32_t x, int32_t y, float z, int32_t drawn) {
  const Face& g = meshStore.faceVertices[drawn];
  const float* a = &meshStore.viewVertexPositions[g.a].x;
  const float* b = &meshStore.viewVertexPositions[g.b].x;
  const float* c = &meshStore.viewVertexPositions[g.c].x;
  alignas(16) float q[4];
  _mm_store_ps(q, nearestPointOnTriangle(_mm_setr_ps((float)x, (float)y, z, 0.0f), _mm_setr_ps(a[0], a[1], a[2], 0.0f),
                                         _mm_setr_ps(b[0], b[1], b[2], 0.0f), _mm_setr_ps(c[0], c[1], c[2], 0.0f)));
  return Vec3{q[0], q[1], q[2]};
}

// One pixel of the filler in scalar single precision: the segment from each
// light ends 1 unit (in steps of the approximate unit direction) before the
// surface point.
void plainShadowPixel(int32_t x, int32_t y, float z, const float n[3], int32_t drawn) {
  const float stored = litref::depthAt(x, y);
  if (!(z - 1.0f < stored && stored <= z + 1.0f)) return;
  float nn[4];
  litref::unit(n, nn);
  float acc[4] = {0, 0, 0, 0};
  const Vec3 q = surfacePoint(x, y, z, drawn);
  for (int l = 0; l < 3; ++l) {
    const float* p = sceneLights.positions[l];
    const float v[3] = {q.x - p[0], q.y - p[1], q.z - p[2]};
    const float dist = std::sqrt(litref::sum4(v[0] * v[0], v[1] * v[1], v[2] * v[2], 0.0f));
    const float r = rcp(dist);
    const Vec3 dir{v[0] * r, v[1] * r, v[2] * r};
    if (plainBlocked(Vec3{p[0], p[1], p[2]}, dir, 1.0f / r - 1.0f, drawn)) continue;
    const float d = litref::sum4(dir.x * nn[0], dir.y * nn[1], dir.z * nn[2], 0.0f * nn[3]);
    const float d4 = litref::pow2n(d, 2);
    const PhongLight& L = sceneLights.phong[l];
    for (int k = 0; k < 4; ++k) {
      const float c = d * L.diffuse[k] + d4 * L.specular[k];
      const float limited = c < 255.0f ? c : 255.0f;  // a not-a-number value gives 255
      acc[k] = limited > acc[k] ? limited : acc[k];
    }
  }
  pixel(x, y) = litref::bytes(acc, 0);
}

void plainShadowSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                     const void* context) {
  PhongSpan s;
  if (!clipPhongSpan(y, a, b, region, &s)) return;
  const int32_t drawn = static_cast<const LitSpanContext*>(context)->face;
  for (int32_t x = s.x; x < s.end; ++x, stepPhongSpan(s)) {
    alignas(16) float n[4];
    _mm_store_ps(n, s.normal);
    plainShadowPixel(x, y, _mm_cvtss_f32(s.values), n, drawn);
  }
}

// The shading pass with the plain filler: four quadrants, every face in
// order (culling is off in these tests), onto a white picture; depthBuffer
// holds the pre-pass of the frame just drawn.
void drawPlainPicture() {
  fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0xFFFFFFFFu);
  for (int q = 0; q < 4; ++q) {
    const ScreenRegion region = quadrantRegion(q);
    LitSpanContext context{nullptr, 0};
    for (int32_t f = 0; f < meshStore.faceCount; ++f) {
      const Face& g = meshStore.faceVertices[f];
      if (!finiteCorners(meshStore.vertexPositions, g)) continue;  // not drawn
      const int32_t v[3] = {g.a, g.b, g.c};
      PhongCorner c[3];
      for (int k = 0; k < 3; ++k) {
        const Vec3& p = meshStore.viewVertexPositions[v[k]];
        c[k].point = packScreenPoint(p.x, p.y);
        c[k].normal = loadVec3(&meshStore.viewVertexNormals[v[k]].x);
        c[k].values = _mm_setr_ps(p.z, 0.0f, 0.0f, 0.0f);
      }
      context.face = f;
      walkPhongTriangle(c[0], c[1], c[2], region, plainShadowSpan, &context);
    }
  }
}

// ------------------------------------------------ fixture

class RayShadowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpTestScreen(700, 300);  // 268 x 200 viewport
    std::memcpy(savedLights, sceneLights.positions, sizeof savedLights);
    button(buttonDrawModel).currentOption = 22;
    button(buttonCulling).currentOption = 1;     // "off"
    button(buttonMotionBlur).currentOption = 1;  // "off"
  }
  void TearDown() override {
    std::memcpy(sceneLights.positions, savedLights, sizeof savedLights);
  }

  // The mesh placed straight into the view arrays (screen space), one set of
  // three vertices per face, with one normal per face.
  void installScreenFaces(const std::vector<std::array<Vec3, 3>>& tris, const std::vector<Vec3>& normals) {
    std::vector<Vec3> positions(tris.size() * 3, Vec3{0, 0, 0});
    std::vector<Face> faces;
    for (size_t f = 0; f < tris.size(); ++f)
      faces.push_back({(int32_t)(3 * f), (int32_t)(3 * f + 1), (int32_t)(3 * f + 2)});
    installTestMesh(positions, faces);
    for (size_t f = 0; f < tris.size(); ++f)
      for (int i = 0; i < 3; ++i) {
        meshStore.viewVertexPositions[3 * f + i] = tris[f][i];
        meshStore.viewVertexNormals[3 * f + i] = normals[f];
      }
  }

  // A ray from light l towards the point (x, y, z) ending 1 unit short of it
  // (length dist - 1), asked of the tree.
  static bool treeBlocked(int l, float x, float y, float z, int32_t drawn) {
    const __m128 light = _mm_and_ps(_mm_load_ps(sceneLights.positions[l]), _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
    const __m128 v = _mm_sub_ps(_mm_setr_ps(x, y, z, 0.0f), light);
    const __m128 dist = _mm_sqrt_ps(dot4(v, v));
    const __m128 dir = _mm_mul_ps(v, approxReciprocal(dist));
    return rayShadowBlocked(light, dir, _mm_cvtss_f32(dist) - 1.0f, drawn);
  }

  float savedLights[3][4];
};

void setLight(int l, float x, float y, float z) {
  sceneLights.positions[l][0] = x, sceneLights.positions[l][1] = y, sceneLights.positions[l][2] = z, sceneLights.positions[l][3] = 0.0f;
}

// ------------------------------------------------ whole pictures

struct Scene {
  const char* name;
  uint32_t seed;
  int vertices, faces;  // 0 vertices: a UV sphere of about `faces` faces
  bool randomLights;
  int brokenVertices = 0;  // every n-th vertex not finite (0: none)
};

const Scene scenes[] = {
    {"random, start-up lights", 11, 40, 60, false},
    {"random, lights among the faces", 12, 60, 120, true},
    {"random, dense", 13, 30, 200, true},
    {"random, few faces", 14, 9, 8, true},
    {"sphere, start-up lights", 15, 0, 300, false},
    {"sphere, lights close by", 16, 0, 600, true},
    {"sphere, every seventh vertex not a number", 17, 0, 2000, true, 7},
};

TEST_F(RayShadowTest, TreePictureEqualsTheReferenceVersion) {
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    std::vector<Vec3> positions;
    std::vector<Face> faces;
    if (scene.vertices == 0) {
      makeSphere(scene.faces, &positions, &faces);
    } else {
      makeRandomMesh(scene.seed, scene.vertices, scene.faces, &positions, &faces);
    }
    for (size_t v = 0; scene.brokenVertices && v < positions.size(); v += scene.brokenVertices)
      positions[v].y = std::numeric_limits<float>::quiet_NaN();
    installTestMesh(positions, faces);
    prepareMesh(meshStore, false, texProjectionSetting());
    std::mt19937 random(scene.seed);
    viewTransform.angleX = (int32_t)(random() % 256), viewTransform.angleY = (int32_t)(random() % 256), viewTransform.angleZ = (int32_t)(random() % 256);
    viewTransform.zoom = (float)(screen.viewHeight / 2) * 0.8f;
    std::memcpy(sceneLights.positions, savedLights, sizeof savedLights);
    if (scene.randomLights) {
      std::uniform_real_distribution<float> across(-20.0f, (float)screen.viewWidth + 20.0f), depth(-150.0f, 150.0f);
      for (int l = 0; l < 3; ++l) setLight(l, across(random), across(random) * 0.75f, depth(random));
    }
    renderFrame(meshStore, currentRenderSettings());
    const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
    std::vector<uint32_t> tree(screen.frameBuffer, screen.frameBuffer + pixels);
    drawPlainPicture();
    std::vector<uint32_t> plain(screen.frameBuffer, screen.frameBuffer + pixels);
    size_t differing = 0, lit = 0, dark = 0;
    for (size_t p = 0; p < pixels; ++p) {
      differing += tree[p] != plain[p];
      lit += plain[p] != 0xFFFFFFFFu && (plain[p] & 0xFFFFFF) != 0;
      dark += (plain[p] & 0xFFFFFF) == 0;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(lit, 500u);  // the scene is in view and lit
    if (scene.randomLights) {
      EXPECT_GT(dark, 50u);  // and throws shadows
    }
  }
}

// The sample torus (self-shadowing in its hole) in a small viewport at a
// few angles, tree against the reference version.
TEST_F(RayShadowTest, TorusPictureEqualsTheReferenceVersion) {
  setUpTestScreen(560, 220);  // 128 x 120 viewport
  button(buttonDrawModel).currentOption = 22;
  button(buttonCulling).currentOption = 1;
  button(buttonMotionBlur).currentOption = 1;
  std::string bytes = readFileBytes(std::string(sourceDir) + "/samples/torus.3ds");
  ASSERT_GT(bytes.size(), 100u);
  bytes.append(16, '\0');
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size() - 16;
  const Mesh3dsCounts counts = scan3dsCounts(data, size);
  ASSERT_TRUE(counts.accepted);
  std::vector<Vec3> positions(counts.vertices + 2);
  std::vector<Face> faces(counts.faces + 2);
  const Mesh3dsRead read = read3dsMesh(data, size, positions.data(), faces.data());
  positions.resize(read.vertices);
  faces.resize(read.faces);
  installTestMesh(positions, faces);
  prepareMesh(meshStore, false, texProjectionSetting());
  viewTransform.zoom = 50.0f;
  for (const int angle : {0, 40, 90}) {
    SCOPED_TRACE(angle);
    viewTransform.angleX = angle, viewTransform.angleY = (angle * 3) & 255, viewTransform.angleZ = 0;
    renderFrame(meshStore, currentRenderSettings());
    const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
    std::vector<uint32_t> tree(screen.frameBuffer, screen.frameBuffer + pixels);
    drawPlainPicture();
    size_t differing = 0, dark = 0;
    for (size_t p = 0; p < pixels; ++p) {
      differing += tree[p] != screen.frameBuffer[p];
      dark += (screen.frameBuffer[p] & 0xFFFFFF) == 0;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(dark, 100u);
  }
}

// A sphere lit from the side, so that the light grazes a wide band of the
// surface seen from the front, at several turns: no pixel is black while all
// eight of its neighbours are lit (a speckle where a face's own neighbour
// blocks the light to a surface point that lies off the face). The light
// from the front keeps every visible pixel lit but for the far side's
// shadow.
TEST_F(RayShadowTest, NoIsolatedBlackPixelsUnderAGrazingLight) {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeSphere(2000, &positions, &faces);
  installTestMesh(positions, faces);
  prepareMesh(meshStore, false, texProjectionSetting());
  viewTransform.zoom = (float)(screen.viewHeight / 2) * 0.9f;
  const float cx = (float)screen.viewWidth / 2, cy = (float)screen.viewHeight / 2;
  struct Light {
    const char* name;
    float x, y, z;
  };
  const Light lights[] = {{"right, level with the centre", cx + 3000.0f, cy, 0.0f},
                          {"above, slightly behind", cx, cy - 3000.0f, 300.0f},
                          {"lower left, slightly in front", cx - 2000.0f, cy + 2000.0f, -400.0f}};
  const size_t width = (size_t)screen.viewWidth, pixels = width * screen.viewHeight;
  auto lit = [](uint32_t c) {
    return c != 0xFFFFFFFFu && std::max({c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}) >= 16u;
  };
  for (const Light& light : lights)
    for (const int angle : {0, 30, 75}) {
      SCOPED_TRACE(testing::Message() << light.name << ", angle " << angle);
      viewTransform.angleX = angle, viewTransform.angleY = (angle * 5) & 255, viewTransform.angleZ = angle / 2;
      for (int l = 0; l < 3; ++l) setLight(l, light.x, light.y, light.z);
      renderFrame(meshStore, currentRenderSettings());
      const std::vector<uint32_t> picture(screen.frameBuffer, screen.frameBuffer + pixels);
      size_t litPixels = 0;
      std::vector<std::pair<size_t, size_t>> speckles;
      for (size_t y = 1; y + 1 < (size_t)screen.viewHeight; ++y)
        for (size_t x = 1; x + 1 < width; ++x) {
          const uint32_t c = picture[y * width + x];
          litPixels += lit(c);
          if ((c & 0xFFFFFF) != 0) continue;
          bool surrounded = true;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              if ((dx || dy) && !lit(picture[(y + dy) * width + x + dx])) surrounded = false;
          if (surrounded) speckles.push_back({x, y});
        }
      EXPECT_GT(litPixels, 3000u);
      EXPECT_EQ(speckles.size(), 0u) << "first at " << speckles[0].first << ", " << speckles[0].second;
    }
}

// Per ray: random segments of every length among random faces (some
// degenerate, some sharing corners) against the plain scan, including the
// drawn face being skipped; in the last rounds over a hundred faces have a
// corner that is not finite (more than the open list would hold).
TEST_F(RayShadowTest, TreeAnswersEqualPlainScanPerRay) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coord(0.0f, 200.0f), depth(-100.0f, 100.0f);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const Vec3 broken[] = {{nan, nan, nan}, {inf, 5, 5}, {5, -inf, 5}, {5, 5, nan}, {inf, inf, -inf}};
  for (int round = 0; round < 6; ++round) {
    std::vector<std::array<Vec3, 3>> tris;
    std::vector<Vec3> normals;
    std::vector<Vec3> pool;
    for (int i = 0; i < 40; ++i) pool.push_back({coord(random), coord(random), depth(random)});
    for (int f = 0; f < 300; ++f) {
      std::array<Vec3, 3> t = {pool[random() % 40], pool[random() % 40], pool[random() % 40]};
      // Mostly faces of up to 30 or up to 4 units next to a pool point; every
      // tenth spans the pool.
      const float size = f % 3 == 0 ? 0.02f : 0.15f;
      if (f % 10 != 0)
        for (int k = 1; k < 3; ++k)
          t[k] = {t[0].x + coord(random) * size, t[0].y + coord(random) * size, t[0].z + depth(random) * size};
      if (f % 17 == 0) t[2] = {(t[0].x + t[1].x) * 0.5f, (t[0].y + t[1].y) * 0.5f, (t[0].z + t[1].z) * 0.5f};
      if (round >= 4 && f % 2 == 0) t[f % 3] = broken[f % 5];
      tris.push_back(t);
      normals.push_back({0.0f, 0.0f, -1.0f});
    }
    installScreenFaces(tris, normals);
    for (int l = 0; l < 3; ++l) setLight(l, coord(random), coord(random), depth(random) * 3.0f);
    buildRayShadowTree(rayShadowScene(meshStore, sceneLights.positions));
    int blocked = 0;
    for (int ray = 0; ray < 4000; ++ray) {
      const int l = ray % 3;
      // Half the rays end at corners of faces (where neighbours meet).
      Vec3 q{coord(random), coord(random), depth(random)};
      const int32_t drawn = (int32_t)(random() % tris.size());
      if (ray % 2) q = tris[drawn][random() % 3];
      const float* p = sceneLights.positions[l];
      const float v[3] = {q.x - p[0], q.y - p[1], q.z - p[2]};
      const float dist = std::sqrt(litref::sum4(v[0] * v[0], v[1] * v[1], v[2] * v[2], 0.0f));
      const float r = rcp(dist);
      const bool expected = plainBlocked(Vec3{p[0], p[1], p[2]}, Vec3{v[0] * r, v[1] * r, v[2] * r},
                                         dist - 1.0f, drawn);
      ASSERT_EQ(treeBlocked(l, q.x, q.y, q.z, drawn), expected) << "round " << round << " ray " << ray;
      blocked += expected;
    }
    EXPECT_GT(blocked, 400) << round;
    EXPECT_LT(blocked, 3600) << round;
    finishRayShadowTree();
  }
}

// Rays aimed at the test's own tolerances: crossings just outside a face's
// edges (barycentric coordinates down to -0.00009, sums up to 1.00009) of
// faces whose edges lie along their boxes, with the segment ending exactly at
// the crossing distance the test computes. The tree must find every face the
// test accepts there.
TEST_F(RayShadowTest, TreeKeepsCrossingsAtTheTolerances) {
  std::mt19937 random(21);
  std::uniform_real_distribution<float> coord(0.0f, 300.0f), unit(0.0f, 1.0f);
  const float edge = -0.00009f, over = 1.00009f;
  const float targets[][2] = {{edge, 0.5f}, {0.5f, edge}, {0.5f, over - 0.5f}, {edge, edge},
                              {over, edge}, {edge, over}, {0.0f, 0.0f},       {0.3f, 0.3f}};
  int hits = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    const Vec3 v0{coord(random), coord(random), coord(random) - 150.0f};
    const float a = 1.0f + unit(random) * 80.0f, b = 1.0f + unit(random) * 80.0f;
    // Right triangles in an axis plane (edges on the box), or tilted ones.
    Vec3 v1{v0.x + a, v0.y, v0.z}, v2{v0.x, v0.y + b, v0.z};
    if (trial % 3 == 1) v2 = {v0.x, v0.y, v0.z + b};
    if (trial % 3 == 2) v2 = {v0.x + unit(random) * 20.0f, v0.y + b, v0.z + unit(random) * 30.0f};
    std::vector<std::array<Vec3, 3>> tris = {{v0, v1, v2}};
    std::vector<Vec3> normals = {{0, 0, -1}};
    for (int k = 0; k < 3; ++k) {  // bystanders far off
      const Vec3 p{coord(random) + 1000.0f, coord(random), coord(random)};
      tris.push_back({p, Vec3{p.x + 5, p.y, p.z}, Vec3{p.x, p.y + 5, p.z + 1}});
      normals.push_back({0, 0, -1});
    }
    installScreenFaces(tris, normals);
    buildRayShadowTree(rayShadowScene(meshStore, sceneLights.positions));
    const float* uv = targets[trial % 8];
    const Vec3 x{v0.x + uv[0] * (v1.x - v0.x) + uv[1] * (v2.x - v0.x),
                 v0.y + uv[0] * (v1.y - v0.y) + uv[1] * (v2.y - v0.y),
                 v0.z + uv[0] * (v1.z - v0.z) + uv[1] * (v2.z - v0.z)};
    const Vec3 o{coord(random) - 150.0f, coord(random) - 150.0f, -400.0f - coord(random)};
    const __m128 origin = _mm_setr_ps(o.x, o.y, o.z, 0.0f);
    const __m128 direction = normalize4(_mm_setr_ps(x.x - o.x, x.y - o.y, x.z - o.z, 0.0f));
    alignas(16) float d[4];
    _mm_store_ps(d, direction);
    float t = 0.0f;
    const bool crosses = segmentHitsTriangle(o, Vec3{d[0], d[1], d[2]}, 1e6f, v0, v1, v2, &t);
    const float length = crosses ? t : 500.0f;
    hits += crosses;
    ASSERT_EQ(rayShadowBlocked(origin, direction, length, -1), rayShadowBlockedByScan(origin, direction, length, -1))
        << "trial " << trial;
    finishRayShadowTree();
  }
  EXPECT_GT(hits, 500);
}

// Rays lying in the plane of a flat region (the light in that plane too): the
// test's determinant is only rounding there, which the near-parallel guard
// rejects, so no face of the region blocks any of them, in the tree as in
// the scan.
TEST_F(RayShadowTest, RaysInThePlaneOfFlatFaces) {
  auto onPlane = [](float x, float y) { return Vec3{x, y, 0.3f * x + 0.2f * y + 10.0f}; };
  std::vector<std::array<Vec3, 3>> tris;
  std::vector<Vec3> normals;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) {
      const float x = 20.0f + 13.0f * i, y = 15.0f + 11.0f * j;
      tris.push_back({onPlane(x, y), onPlane(x + 13, y), onPlane(x, y + 11)});
      tris.push_back({onPlane(x + 13, y), onPlane(x + 13, y + 11), onPlane(x, y + 11)});
      normals.push_back({0, 0, -1});
      normals.push_back({0, 0, -1});
    }
  installScreenFaces(tris, normals);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> across(0.0f, 200.0f);
  int blocked = 0, rays = 0;
  for (int light = 0; light < 20; ++light) {
    const Vec3 l = onPlane(across(random) * 2.0f - 100.0f, -40.0f - across(random));
    setLight(0, l.x, l.y, l.z);
    buildRayShadowTree(rayShadowScene(meshStore, sceneLights.positions));
    for (int ray = 0; ray < 300; ++ray, ++rays) {
      const int32_t drawn = (int32_t)(random() % tris.size());
      const Vec3 q = onPlane(across(random), across(random));
      const float v[3] = {q.x - l.x, q.y - l.y, q.z - l.z};
      const float dist = std::sqrt(litref::sum4(v[0] * v[0], v[1] * v[1], v[2] * v[2], 0.0f));
      const float r = rcp(dist);
      const bool expected = plainBlocked(l, Vec3{v[0] * r, v[1] * r, v[2] * r}, dist - 1.0f, drawn);
      ASSERT_EQ(treeBlocked(0, q.x, q.y, q.z, drawn), expected) << "light " << light << " ray " << ray;
      blocked += expected;
    }
    finishRayShadowTree();
  }
  EXPECT_EQ(blocked, 0) << "of " << rays << " rays";
}

// ------------------------------------------------ the rules of the test

// A face with a corner that is not finite is never hit, nor is anything hit
// by a segment whose origin or direction is not finite, whatever the other
// values: the tree leaves such faces out and answers such rays at once. Each
// segment here hits its finite face at the centroid; then one value at a
// time is spoilt.
TEST_F(RayShadowTest, NonFiniteCornersAndRaysNeverHit) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float spoilers[] = {inf, -inf, nan};
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coord(-300.0f, 300.0f);
  auto load = [](const Vec3& v) { return _mm_setr_ps(v.x, v.y, v.z, 0.0f); };
  int hitsBefore = 0;
  for (int round = 0; round < 300; ++round) {
    std::array<Vec3, 3> t;
    for (Vec3& v : t) v = {coord(random), coord(random), coord(random)};
    const Vec3 target{(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3,
                      (t[0].z + t[1].z + t[2].z) / 3};
    const Vec3 origin{coord(random), coord(random), coord(random)};
    Vec3 d = subtractVec3(target, origin);
    const float length = std::sqrt(dotVec3(d, d)) + 10.0f;
    normalizeVec3(d);
    float hit;
    if (!segmentHitsTriangle4(load(origin), load(d), length, load(t[0]), load(t[1]), load(t[2]), &hit)) continue;
    ++hitsBefore;
    for (const float bad : spoilers)
      for (int k = 0; k < 15; ++k) {
        SCOPED_TRACE(testing::Message() << "round " << round << " value " << bad << " slot " << k);
        // Slots 0-8 are the corners' coordinates, 9-11 the origin's, 12-14
        // the direction's.
        std::array<Vec3, 5> v = {t[0], t[1], t[2], origin, d};
        (&v[k / 3].x)[k % 3] = bad;
        EXPECT_FALSE(segmentHitsTriangle4(load(v[3]), load(v[4]), length, load(v[0]), load(v[1]), load(v[2]), &hit));
        EXPECT_FALSE(segmentHitsTriangle(v[3], v[4], length, v[0], v[1], v[2], &hit));
      }
  }
  EXPECT_GT(hitsBefore, 200);
}

// Face 0 lies in the plane z = 100 across the light's way to points behind
// it; face 1 and face 2 meet along the edge x = 100 (a fold).
TEST_F(RayShadowTest, DrawnFaceIsSkippedAndNeighbourCanBlock) {
  installScreenFaces({{Vec3{0, 0, 100}, Vec3{200, 0, 100}, Vec3{0, 200, 100}},
                      {Vec3{100, 0, 0}, Vec3{100, 200, 0}, Vec3{180, 100, 80}},
                      {Vec3{100, 0, 0}, Vec3{100, 200, 0}, Vec3{20, 100, 80}}},
                     {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
  setLight(0, 50, 50, -300);
  buildRayShadowTree(rayShadowScene(meshStore, sceneLights.positions));
  // A point 5 units behind face 0: face 0 blocks it unless it is the face
  // being drawn.
  EXPECT_TRUE(treeBlocked(0, 50, 50, 105, 1));
  EXPECT_FALSE(treeBlocked(0, 50, 50, 105, 0));
  // A point on face 2, lit from beyond face 1: the neighbour sharing the
  // edge blocks it; with face 1 as the face being drawn nothing does (the
  // segment ends 1 unit short of face 2).
  setLight(0, 190, 100, 20);
  EXPECT_TRUE(treeBlocked(0, 60, 100, 40, 2));
  EXPECT_FALSE(treeBlocked(0, 60, 100, 40, 1));
  finishRayShadowTree();
}

// The segment ends at its length inclusive: a crossing at exactly that
// distance blocks, one just past it does not; with rays ending 1 unit short
// of the point, a blocker 1.5 units before the surface shades it and one 0.5
// units before does not.
TEST_F(RayShadowTest, BlockerAtTheSegmentEnd) {
  installScreenFaces({{Vec3{40, 40, 98.5f}, Vec3{60, 40, 98.5f}, Vec3{40, 60, 98.5f}}}, {{0, 0, -1}});
  buildRayShadowTree(rayShadowScene(meshStore, sceneLights.positions));
  const __m128 origin = _mm_setr_ps(45.0f, 45.0f, 0.0f, 0.0f);
  const __m128 direction = normalize4(_mm_setr_ps(0.01f, 0.02f, 1.0f, 0.0f));
  const Vec3 o{45, 45, 0};
  alignas(16) float d[4];
  _mm_store_ps(d, direction);
  float t = 0.0f;
  ASSERT_TRUE(segmentHitsTriangle(o, Vec3{d[0], d[1], d[2]}, 1000.0f, meshStore.viewVertexPositions[0], meshStore.viewVertexPositions[1],
                                  meshStore.viewVertexPositions[2], &t));
  EXPECT_TRUE(rayShadowBlocked(origin, direction, t, -1));
  EXPECT_FALSE(rayShadowBlocked(origin, direction, std::nextafter(t, 0.0f), -1));
  EXPECT_FALSE(rayShadowBlockedByScan(origin, direction, std::nextafter(t, 0.0f), -1));
  finishRayShadowTree();

  setLight(0, 45, 45, 0);
  for (const float gap : {0.5f, 1.5f}) {
    SCOPED_TRACE(gap);
    const float surface = 98.5f + gap;
    buildRayShadowTree(rayShadowScene(meshStore, sceneLights.positions));
    EXPECT_EQ(treeBlocked(0, 45, 45, surface, 7), gap > 1.0f);
    finishRayShadowTree();
  }
}

// Two fragments within the depth window of one pixel are both shaded, so the
// later face in order decides the pixel; a fragment more than 1 unit behind
// the stored depth is hidden and leaves the pixel alone.
TEST_F(RayShadowTest, FragmentsWithinOneDepthUnitLaterWins) {
  installScreenFaces({{Vec3{1, 1, -500}, Vec3{2, 1, -500}, Vec3{1, 2, -500}}}, {{0, 0, -1}});
  setLight(0, 100, 100, -2000);
  setLight(1, -115, -115, -115);
  setLight(2, 2000, 2000, -115);
  buildRayShadowTree(rayShadowScene(meshStore, sceneLights.positions));
  const ScreenRegion region{0, (int16_t)screen.viewHeight, 0, (int16_t)screen.viewWidth};
  const float tiltA[3] = {0.3f, 0.1f, -0.9f}, tiltB[3] = {-0.4f, 0.5f, -0.7f};
  auto span = [&](float z, const float n[3], int32_t face) {
    const PhongSpanEnd left{20, _mm_setr_ps(n[0], n[1], n[2], 0.0f), _mm_setr_ps(z, 0, 0, 0)};
    const PhongSpanEnd right{30, left.normal, left.values};
    LitSpanContext context{nullptr, face};
    drawRayShadowSpan(50, left, right, region, &context);
  };
  auto shadeAlone = [&](float z, const float n[3]) {
    fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0xFFFFFFFFu);
    span(z, n, 1);
    return pixel(25, 50);
  };
  for (int x = 0; x < screen.viewWidth; ++x) litref::depthAt(x, 50) = 200.0f;
  const uint32_t colourA = shadeAlone(200.6f, tiltA), colourB = shadeAlone(199.5f, tiltB);
  ASSERT_NE(colourA, colourB);
  ASSERT_NE(colourA, 0xFFFFFFFFu);

  fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0xFFFFFFFFu);
  span(200.6f, tiltA, 1);
  span(199.5f, tiltB, 2);
  EXPECT_EQ(pixel(25, 50), colourB);
  span(200.6f, tiltA, 3);
  EXPECT_EQ(pixel(25, 50), colourA);
  span(201.2f, tiltB, 4);  // 1.2 behind the stored depth: hidden
  EXPECT_EQ(pixel(25, 50), colourA);
  span(198.9f, tiltB, 5);  // 1.1 in front of it: not the surface the pre-pass kept
  EXPECT_EQ(pixel(25, 50), colourA);
  finishRayShadowTree();
}

// A mesh covering the top of the viewport: row 0 stays white, row 1 is drawn.
TEST_F(RayShadowTest, RowZeroStaysWhite) {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeSphere(200, &positions, &faces);
  installTestMesh(positions, faces);
  prepareMesh(meshStore, false, texProjectionSetting());
  viewTransform.angleX = viewTransform.angleY = viewTransform.angleZ = 0;
  viewTransform.zoom = (float)screen.viewHeight;  // the sphere reaches past the top and bottom
  renderFrame(meshStore, currentRenderSettings());
  int drawnRowOne = 0;
  for (int x = 0; x < screen.viewWidth; ++x) {
    EXPECT_EQ(pixel(x, 0), 0xFFFFFFFFu) << x;
    drawnRowOne += pixel(x, 1) != 0xFFFFFFFFu;
  }
  EXPECT_GT(drawnRowOne, screen.viewWidth / 4);
}

// ------------------------------------------------ the programs

TEST(RayShadowPrograms, BothBuildsDrawTheSamePicture) {
  const std::vector<std::string> arguments = {"--headless", "--screen", "800x500", "--script", "-",
                                              std::string(sourceDir) + "/samples/torus.3ds"};
  const std::string baselineDir = makeTempDir("ray_baseline"), sse3Dir = makeTempDir("ray_sse3");
  auto script = [](const std::string& dir) {
    return "set \"dr. model\" 22\nframes 2\nview " + dir + "/ray.png\nquit\n";
  };
  const ProgramRun baseline = runProgram(programBaseline, arguments, script(baselineDir));
  const ProgramRun sse3 = runProgram(programSse3, arguments, script(sse3Dir));
  ASSERT_EQ(baseline.exitCode, 0) << baseline.err;
  ASSERT_EQ(sse3.exitCode, 0) << sse3.err;
  const std::string a = readFileBytes(baselineDir + "/ray.png"), b = readFileBytes(sse3Dir + "/ray.png");
  ASSERT_GT(a.size(), 100u);
  EXPECT_TRUE(a == b);
}

}  // namespace
