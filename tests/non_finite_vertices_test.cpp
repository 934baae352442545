// Vertices whose coordinates are not finite (an infinity, not a number, an
// ASC number too large for a float) are set aside: the fit places the mesh
// by the other vertices and leaves them as they are, the transform marks
// them, and their faces are drawn in no mode, so the rest of the mesh looks
// as it would without them. Meshes with finite coordinates of any size fit
// as a copy scaled by a power of two does; finite meshes fit as before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "render/frame_driver.h"
#include "render/startup_images.h"
#include "render/transform.h"
#include "core/vecmath.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "render/draw_text.h"
#include "render/screen.h"
#include "shell/panel_images.h"
#include "shell/result_line.h"
#include "shell/settings.h"
#include "shell/window_procedure.h"
#include "tests/chunk_builder_3ds.h"
#include "tests/test_support.h"

namespace {

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

bool sameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reference version of the fit for meshes whose coordinates are all finite
// and whose extents do not overflow: the box of all vertices, half-extents
// (hi - lo) / 2, centre hi - half, s the fast reciprocal of the largest.
void referenceFit(std::vector<Vec3>& v) {
  if (v.empty()) return;
  float lo[3] = {v[0].x, v[0].y, v[0].z}, hi[3] = {v[0].x, v[0].y, v[0].z};
  for (const Vec3& p : v) {
    const float c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = c[k] < lo[k] ? c[k] : lo[k];
      hi[k] = c[k] > hi[k] ? c[k] : hi[k];
    }
  }
  float half[3], centre[3], r = 0.0f;
  for (int k = 0; k < 3; ++k) {
    half[k] = (hi[k] - lo[k]) * 0.5f;
    centre[k] = hi[k] - half[k];
    r = k == 0 || half[k] > r ? half[k] : r;
  }
  const float s = r > 0.0f ? approxReciprocal1(r) : 1.0f;
  for (Vec3& p : v) p = {(p.x - centre[0]) * s, (p.y - centre[1]) * s, (p.z - centre[2]) * s};
}

// The fit on a copy (with the spare record its 16-byte loads need).
std::vector<Vec3> fitted(std::vector<Vec3> v, int32_t* setAside = nullptr) {
  const size_t n = v.size();
  v.push_back({});
  const int32_t aside = fitMeshToUnitCube(v.data(), (int32_t)n);
  if (setAside) *setAside = aside;
  v.pop_back();
  return v;
}

std::vector<Vec3> randomPositions(uint32_t seed, int count, float scale, float offset) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(-scale, scale);
  std::vector<Vec3> v(count);
  for (Vec3& p : v) p = {coordinate(random) + offset, coordinate(random) * 0.5f, coordinate(random) - offset};
  return v;
}

TEST(NonFiniteVertices, FiniteMeshesFitAsTheReferenceVersion) {
  struct Case {
    uint32_t seed;
    int count;
    float scale, offset;
  };
  const Case cases[] = {{1, 1, 1, 0},      {2, 2, 1, 0},     {3, 500, 1, 0},       {4, 500, 1e-3f, 0},
                        {5, 500, 1e30f, 0}, {6, 500, 1, 1e6f}, {7, 3000, 200, -50}, {8, 40, 1e-20f, 3e-20f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    std::vector<Vec3> v = randomPositions(c.seed, c.count, c.scale, c.offset);
    if (c.seed == 3) v[7] = v[100] = {0.0f, -0.0f, 0.0f};  // signed zeros on the box
    std::vector<Vec3> expected = v;
    referenceFit(expected);
    int32_t aside = -1;
    const std::vector<Vec3> got = fitted(v, &aside);
    EXPECT_EQ(aside, 0);
    for (size_t i = 0; i < v.size(); ++i) ASSERT_TRUE(sameBits(got[i], expected[i])) << i;
  }
}

// The finite vertices land where they would without the others, bit for
// bit; the others keep their values.
TEST(NonFiniteVertices, SetAsideVerticesKeepTheirValuesAndLeaveTheBoxToTheRest) {
  struct Case {
    const char* name;
    std::vector<size_t> at;  // indices made not finite
    Vec3 value;
  };
  const Case cases[] = {
      {"+inf x in the middle", {250}, {inf, 0.5f, 0.5f}},
      {"-inf z first", {0}, {0.1f, 0.2f, -inf}},
      {"not a number last", {499}, {0.3f, nan, 0.1f}},
      {"mixed, several", {0, 3, 498, 499}, {inf, nan, -inf}},
      {"every second", {}, {nan, nan, nan}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vec3> v = randomPositions(11, 500, 7.0f, 2.0f);
    std::vector<size_t> at = c.at;
    if (at.empty())
      for (size_t i = 0; i < v.size(); i += 2) at.push_back(i);
    std::vector<bool> bad(v.size(), false);
    for (size_t i : at) {
      v[i] = c.value;
      bad[i] = true;
    }
    std::vector<Vec3> rest;
    for (size_t i = 0; i < v.size(); ++i)
      if (!bad[i]) rest.push_back(v[i]);
    referenceFit(rest);
    int32_t aside = -1;
    const std::vector<Vec3> got = fitted(v, &aside);
    EXPECT_EQ(aside, (int32_t)at.size());
    for (size_t i = 0, k = 0; i < v.size(); ++i) {
      if (bad[i])
        ASSERT_TRUE(sameBits(got[i], c.value)) << i;
      else
        ASSERT_TRUE(sameBits(got[i], rest[k++])) << i;
    }
  }
  // Nothing finite: nothing moves, every vertex is counted.
  const std::vector<Vec3> none = {{inf, 0, 0}, {nan, 1, 2}, {-inf, inf, nan}};
  int32_t aside = -1;
  const std::vector<Vec3> got = fitted(none, &aside);
  EXPECT_EQ(aside, 3);
  for (size_t i = 0; i < none.size(); ++i) EXPECT_TRUE(sameBits(got[i], none[i])) << i;
}

// Coordinates up to the largest float, where max - min overflows and the
// reciprocal of the half-extent would flush to 0, and down to 2^-125, where
// it would overflow: the fit gives what it gives for the copy scaled by a
// power of two into the ordinary range.
TEST(NonFiniteVertices, ExtremeFiniteCoordinatesFitLikeTheirScaledCopy) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> magnitude(0.5f, 1.0f);
  std::vector<Vec3> v(300);
  for (Vec3& p : v) {
    float c[3];
    for (float& x : c) x = random() % 2 ? magnitude(random) : -magnitude(random);
    p = {c[0], c[1] * 0.5f, c[2] * 0.25f};
  }
  const std::vector<Vec3> expected = fitted(v);
  // Far below 1 some offsets from the centre are subnormal and keep fewer
  // bits: there the result is only close.
  for (const int exponent : {100, 125, 126, 127, -100, -122, -125}) {
    SCOPED_TRACE(exponent);
    std::vector<Vec3> scaled = v;
    for (Vec3& p : scaled) p = {std::ldexp(p.x, exponent), std::ldexp(p.y, exponent), std::ldexp(p.z, exponent)};
    const std::vector<Vec3> got = fitted(scaled);
    for (size_t i = 0; i < v.size(); ++i) {
      if (exponent > -120) {
        ASSERT_TRUE(sameBits(got[i], expected[i])) << i;
        continue;
      }
      ASSERT_NEAR(got[i].x, expected[i].x, 1e-6f) << i;
      ASSERT_NEAR(got[i].y, expected[i].y, 1e-6f) << i;
      ASSERT_NEAR(got[i].z, expected[i].z, 1e-6f) << i;
    }
  }
  // The whole float range along x.
  const std::vector<Vec3> widest = fitted({{FLT_MAX, 0, 0}, {-FLT_MAX, 1e38f, 0}, {0, -1e38f, 3e38f}});
  const float tolerance = 1.5f / 4096;
  EXPECT_NEAR(widest[0].x, 1.0f, tolerance);
  EXPECT_NEAR(widest[1].x, -1.0f, tolerance);
  EXPECT_NEAR(widest[2].z, 1.5e38f / FLT_MAX, tolerance);
  EXPECT_NEAR(widest[1].y, 1e38f / FLT_MAX, tolerance);
}

// Reference version of the row-vector transform for finite points.
Vec3 referenceTransform(const Vec3& v, const float* m) {
  return {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
          v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

TEST(NonFiniteVertices, TransformMarksThemNotANumber) {
  float m[9];
  buildRotationMatrix(17, 90, 201, m);
  scaleMatrix3(m, 123.5f);
  std::vector<Vec3> source = randomPositions(9, 64, 1.0f, 0.0f);
  for (size_t i = 5; i < source.size(); i += 9) (&source[i].x)[i % 3] = i % 2 ? inf : nan;
  source.push_back({inf, inf, inf});  // the record after the last is read, never used
  std::vector<Vec3> out(source.size());
  transformPoints(source.data(), out.data(), (int32_t)source.size() - 1, m);
  for (size_t i = 0; i + 1 < source.size(); ++i) {
    SCOPED_TRACE(i);
    if (finitePosition(source[i])) {
      EXPECT_TRUE(sameBits(out[i], referenceTransform(source[i], m)));
    } else {
      EXPECT_TRUE(std::isnan(out[i].x) && std::isnan(out[i].y) && std::isnan(out[i].z));
    }
  }
}

// ----------------------------------------------------------- whole pictures


// A mesh as ASC text, some coordinates spelt out by the case (the others with six
// decimals), the way a user's file gives it.
struct AscMesh {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  std::function<std::string(size_t vertex, int axis, float value)> write;
};

std::string ascText(const AscMesh& m) {
  std::string text = "Named Object: \"Object01\"\nTri-mesh, Vertices:  " + std::to_string(m.positions.size()) +
                     " Faces:  " + std::to_string(m.faces.size()) + "\nVertex list:\n";
  char buffer[160];
  for (size_t i = 0; i < m.positions.size(); ++i) {
    std::string c[3];
    for (int k = 0; k < 3; ++k) {
      const float value = (&m.positions[i].x)[k];
      if (m.write) c[k] = m.write(i, k, value);
      if (c[k].empty()) {
        std::snprintf(buffer, sizeof buffer, "%f", value);
        c[k] = buffer;
      }
    }
    text += "Vertex " + std::to_string(i) + ":  X: " + c[0] + " Y: " + c[1] + " Z: " + c[2] + "\n";
  }
  text += "Face list:\n";
  for (size_t f = 0; f < m.faces.size(); ++f)
    text += "Face " + std::to_string(f) + ":    A: " + std::to_string(m.faces[f].a) + " B: " +
            std::to_string(m.faces[f].b) + " C: " + std::to_string(m.faces[f].c) + " AB:1 BC:1 CA:1\n";
  return text;
}

// The mesh without vertex k: its faces dropped, the later vertices renumbered.
AscMesh without(const AscMesh& m, int32_t k) {
  AscMesh out;
  for (size_t i = 0; i < m.positions.size(); ++i)
    if ((int32_t)i != k) out.positions.push_back(m.positions[i]);
  auto renumber = [k](int32_t v) { return v > k ? v - 1 : v; };
  for (const Face& f : m.faces)
    if (f.a != k && f.b != k && f.c != k) out.faces.push_back({renumber(f.a), renumber(f.b), renumber(f.c)});
  return out;
}

class NonFiniteVerticesPicture : public HeadlessShellTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startHeadlessShell("non-finite", 700, 400));  // 268 x 300 viewport
    prepareLightsAndImages(buttonOption(buttonBumps));
    dir = makeTempDir("nonfinite");
    ASSERT_FALSE(dir.empty());
    viewTransform.angleX = 20, viewTransform.angleY = 70, viewTransform.angleZ = 5;
    viewTransform.zoom = (float)(screen.viewHeight / 2) * 0.9f;
    meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
  }
  void TearDown() override {
    platformChooserAnswerSource = nullptr;
    HeadlessShellTest::TearDown();
  }

  // The mesh of the text as the start-up file (the headless chooser answers
  // with it); false when it is refused.
  bool loadAsStartUpFile(const std::string& text, const std::string& name) {
    const std::string path = dir + "/" + name;
    writeFileBytes(path, text);
    platformQueueChooserAnswer(path.c_str());
    if (chooseStartupMeshFile() != startupMeshFileRead) return false;
    if (!buildMeshFromFileData(meshStore)) return false;
    prepareMesh(meshStore, false, texProjectionSetting());
    return true;
  }

  struct Frame {
    std::vector<uint32_t> picture, depth;
  };
  static Frame frameOf(int mode) {
    button(buttonDrawModel).currentOption = (uint8_t)mode;
    renderFrame(meshStore, currentRenderSettings());
    const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
    return {std::vector<uint32_t>(screen.frameBuffer, screen.frameBuffer + pixels),
            std::vector<uint32_t>(screen.depthBuffer, screen.depthBuffer + pixels)};
  }

  std::string dir;
};

constexpr int pictureModes[] = {0, 1, 2, 5, 9, 10, 13, 14, 15, 18, 20, 21, 22};

// The mesh drawn with the bad vertex and without it: the same depth in every
// mode with a depth buffer, the same dots in mode 14, and a visible mesh.
// The shading of the faces around the vertex may differ (their vertex
// normals count the faces not drawn).
TEST_F(NonFiniteVerticesPicture, OneBadVertexHidesOnlyItsFaces) {
  AscMesh sphere;
  makeSphere(900, &sphere.positions, &sphere.faces);
  const int32_t k = (int32_t)sphere.positions.size() / 2 + 3;
  struct Case {
    const char* name;
    std::function<std::string(size_t, int, float)> write;
  };
  const Case cases[] = {
      {"+inf", nullptr},
      {"41 digits", [k](size_t v, int axis, float) {
         return (int32_t)v == k && axis == 1 ? "1" + std::string(40, '7') : std::string();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AscMesh bad = sphere;
    bad.write = c.write;
    std::vector<Frame> expected;
    if (c.write) {
      ASSERT_TRUE(loadAsStartUpFile(ascText(without(sphere, k)), "without.asc"));
      for (int mode : pictureModes) expected.push_back(frameOf(mode));
      ASSERT_TRUE(loadAsStartUpFile(ascText(bad), "bad.asc"));
    } else {
      const AscMesh rest = without(sphere, k);
      installTestMesh(rest.positions, rest.faces);
      prepareMesh(meshStore, false, texProjectionSetting());
      for (int mode : pictureModes) expected.push_back(frameOf(mode));
      bad.positions[k].x = inf;  // no ASC number says so: straight into the store
      installTestMesh(bad.positions, bad.faces);
      prepareMesh(meshStore, false, texProjectionSetting());
    }
    ASSERT_EQ(countNonFiniteVertices(meshStore.vertexPositions, meshStore.vertexCount), 1);
    for (size_t i = 0; i < std::size(pictureModes); ++i) {
      const int mode = pictureModes[i];
      SCOPED_TRACE(mode);
      const Frame got = frameOf(mode);
      const bool background = mode >= 21;
      size_t covered = 0;
      for (uint32_t p : got.picture) covered += p != (background ? 0xFFFFFFFFu : 0u);
      EXPECT_GT(covered, mode == 14 ? 400u : 5000u);
      // Depth peeling keeps no depth buffer; the fur's strands follow the
      // vertex normals.
      if (mode == 14) {
        EXPECT_EQ(got.picture, expected[i].picture);
      } else if (mode != 20 && mode != 21) {
        EXPECT_EQ(got.depth, expected[i].depth);
      }
    }
  }
}

// Meshes whose coordinates are all finite but huge: 2^126 times the sphere
// gives the sphere's pictures bit for bit; 9e37 times it (written out in 38
// digits) the same silhouette to within the rounding of the scaling.
TEST_F(NonFiniteVerticesPicture, HugeCoordinatesDrawTheMeshAsTheScaledCopy) {
  AscMesh sphere;
  makeSphere(900, &sphere.positions, &sphere.faces);
  installTestMesh(sphere.positions, sphere.faces);
  prepareMesh(meshStore, false, texProjectionSetting());
  std::vector<Frame> expected;
  for (int mode : pictureModes) expected.push_back(frameOf(mode));

  std::vector<Vec3> scaled = sphere.positions;
  for (Vec3& p : scaled) p = {std::ldexp(p.x, 126), std::ldexp(p.y, 126), std::ldexp(p.z, 126)};
  installTestMesh(scaled, sphere.faces);
  prepareMesh(meshStore, false, texProjectionSetting());
  for (size_t i = 0; i < std::size(pictureModes); ++i) {
    SCOPED_TRACE(pictureModes[i]);
    EXPECT_EQ(frameOf(pictureModes[i]).picture, expected[i].picture);
  }

  ASSERT_TRUE(loadAsStartUpFile(ascText(sphere), "sphere.asc"));
  const Frame plain = frameOf(1);
  AscMesh written = sphere;
  written.write = [](size_t, int, float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", (double)value * 9e37);
    return std::string(buffer);
  };
  ASSERT_TRUE(loadAsStartUpFile(ascText(written), "huge.asc"));
  EXPECT_EQ(countNonFiniteVertices(meshStore.vertexPositions, meshStore.vertexCount), 0);
  const Frame got = frameOf(1);
  size_t covered = 0, differing = 0;
  for (size_t p = 0; p < got.picture.size(); ++p) {
    const bool a = plain.picture[p] != 0, b = got.picture[p] != 0;
    covered += a;
    differing += a != b;
  }
  EXPECT_GT(covered, 20000u);
  EXPECT_LT(differing, covered / 100);
}

// A file with no finite vertex is refused like an empty one, at start-up
// (the same exit code, the reason named) and by the keys N and M (the mesh
// stays).
TEST_F(NonFiniteVerticesPicture, MeshWithoutAFiniteVertexIsRefused) {
  AscMesh broken;
  broken.positions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  broken.faces = {{0, 1, 2}};
  broken.write = [](size_t v, int axis, float) { return axis == (int)v ? "9" + std::string(45, '9') : ""; };
  const std::string path = dir + "/broken.asc";
  writeFileBytes(path, ascText(broken));
  const std::string empty = dir + "/empty.asc";
  writeFileBytes(empty, "");
  for (const char* program : {programBaseline, programSse3}) {
    const ProgramRun refused = runProgram(program, {"--headless", "--script", "-", empty}, "");
    const ProgramRun run = runProgram(program, {"--headless", "--script", "-", path}, "");
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(run.exitCode, refused.exitCode);
    EXPECT_EQ(run.err.rfind("message: Not an 3d object file or read error.\n", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("broken.asc: no vertex has finite coordinates"), std::string::npos) << run.err;
  }

  using namespace chunk3ds;
  const Bytes image =
      file({meshObject("Broken", {{inf, 0, 0}, {0, nan, 0}, {0, 0, -inf}}, {{0, 1, 2, 7}})});
  const std::string broken3ds = dir + "/broken.3ds";
  writeFileBytes(broken3ds, std::string(image.begin(), image.end()));
  platformQueueChooserAnswer(sample("torus.3ds").c_str());
  ASSERT_EQ(chooseStartupMeshFile(), startupMeshFileRead);
  ASSERT_TRUE(buildMeshFromFileData(meshStore));
  prepareMesh(meshStore, false, texProjectionSetting());
  const std::vector<Vec3> positions(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount);
  const int32_t faces = meshStore.faceCount;
  for (const char key : {'N', 'M'}) {
    SCOPED_TRACE(key);
    platformQueueChooserAnswer(broken3ds.c_str());
    testing::internal::CaptureStderr();
    windowProcedure(messageKeyDown, (uint32_t)key, 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.rfind("message: Not an 3d object file or read error.\n", 0), 0u) << messages;
    EXPECT_NE(messages.find("no vertex has finite coordinates"), std::string::npos) << messages;
    ASSERT_EQ(meshStore.vertexCount, (int32_t)positions.size());
    EXPECT_EQ(meshStore.faceCount, faces);
    EXPECT_EQ(std::memcmp(meshStore.vertexPositions, positions.data(), positions.size() * sizeof(Vec3)), 0);
    EXPECT_EQ(meshStore.mergedVertexCount, 0);
  }
}

// The result line after a load counts the vertices set aside (of the file
// just read, for a merge).
TEST_F(NonFiniteVerticesPicture, ProgressLineCountsTheVerticesSetAside) {
  using namespace chunk3ds;
  std::vector<Vec3> v;
  std::vector<Face> f;
  makeSphere(200, &v, &f);
  v[3].x = inf;
  v[50].z = nan;
  v[51] = {-inf, nan, inf};
  std::vector<FaceRecord> records;
  for (const Face& face : f) records.push_back({(uint16_t)face.a, (uint16_t)face.b, (uint16_t)face.c, 7});
  const Bytes image = file({meshObject("Sphere", v, records)});
  const std::string path = dir + "/three.3ds";
  writeFileBytes(path, std::string(image.begin(), image.end()));
  platformQueueChooserAnswer(sample("torus.3ds").c_str());
  ASSERT_EQ(chooseStartupMeshFile(), startupMeshFileRead);
  ASSERT_TRUE(buildMeshFromFileData(meshStore));
  prepareMesh(meshStore, false, texProjectionSetting());
  for (const char key : {'N', 'M'}) {
    SCOPED_TRACE(key);
    fillWords(statusBuffer, 500 * 30, 0);
    platformQueueChooserAnswer(path.c_str());
    windowProcedure(messageKeyDown, (uint32_t)key, 0);
    EXPECT_NE(resultLine().find("; 3 vertices with non-finite coordinates set aside"), std::string::npos)
        << resultLine();
    EXPECT_EQ(countNonFiniteVertices(meshStore.vertexPositions, meshStore.vertexCount), key == 'N' ? 3 : 6);
  }
  fillWords(statusBuffer, 500 * 30, 0);
  platformQueueChooserAnswer(sample("torus.3ds").c_str());
  windowProcedure(messageKeyDown, 'N', 0);
  EXPECT_EQ(resultLine().find("set aside"), std::string::npos) << "nothing set aside: " << resultLine();
}

// The repairs keep the vertices set aside as they are and give no other
// vertex their values: after each one the vertices used by faces are finite
// but for (at most) the three bad ones, and a mesh with faces remains (the
// weld at its widest tolerance takes many).
TEST_F(NonFiniteVerticesPicture, RepairsDoNotSpreadTheValuesSetAside) {
  auto activate = [](uint16_t id, int option) {
    ButtonRecord& b = button(id);
    b.currentOption = (uint8_t)((option + b.optionCount - 1) % b.optionCount);
    windowProcedure(messageScriptButton, id, 0);
  };
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"do displ.", [&] { activate(buttonDoDisplace, 0); }},
      {"do triang.", [&] { activate(buttonDoTriangulate, 0); }},
      {"Rm red ver", [&] {
         button(buttonSetWeldTolerance).currentOption = 6;
         activate(buttonRemoveRedundant, 0);
       }},
      {"Rm unu ver", [&] { activate(buttonRemoveUnused, 0); }},
      {"Sm ins edg", [&] {
         activate(buttonMarkCollided, 1);
         activate(buttonSmoothInside, 0);
       }},
  };
  std::vector<Vec3> v;
  std::vector<Face> f;
  makeSphere(800, &v, &f);
  std::vector<Vec3> twice = v;  // a second sphere through the first: edges pierce faces
  for (Vec3& p : twice) p = {p.x * 0.8f + 0.5f, p.y * 0.8f, p.z * 0.8f};
  const int32_t n = (int32_t)v.size();
  for (const Face& face : std::vector<Face>(f)) f.push_back({face.a + n, face.b + n, face.c + n});
  v.insert(v.end(), twice.begin(), twice.end());
  v[40].x = inf;
  v[n + 300] = {nan, nan, nan};
  v[n + 301].z = -inf;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetButtonTable();
    installTestMesh(v, f);
    prepareMesh(meshStore, false, texProjectionSetting());
    frameOf(1);  // the view the area tools work from
    c.run();
    std::vector<bool> used(meshStore.vertexCount, false);
    for (int32_t k = 0; k < meshStore.faceCount; ++k)
      for (int32_t corner : {meshStore.faceVertices[k].a, meshStore.faceVertices[k].b, meshStore.faceVertices[k].c}) used[corner] = true;
    int32_t broken = 0;
    for (int32_t k = 0; k < meshStore.vertexCount; ++k) broken += used[k] && !finitePosition(meshStore.vertexPositions[k]);
    EXPECT_LE(broken, 3);
    EXPECT_GT(meshStore.faceCount, 500);
  }
}

}  // namespace
