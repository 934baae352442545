// Displacement along the vertex normals by texture brightness, checked byte
// for byte against a reference version kept here, on
// random meshes, textures, skipped colours, factors and both scopes; then
// the white and black textures, the skipped colour and "posi" on a sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/make_displacement.h"
#include "core/vecmath.h"
#include "meshops/prepare_mesh.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/panel_images.h"
#include "shell/settings.h"
#include "render/draw_text.h"
#include "tests/test_support.h"

namespace {

// ------------------------------------------------------------ reference

void referenceDisplacement(std::vector<Vec3>* positions, bool facingOnly) {
  // The factor goes through the project's approximate reciprocal, not 1.0f / factor, because
  // results are compared byte for byte and an exact quotient could differ in the last bits.
  const float k = _mm_cvtss_f32(approxReciprocal(_mm_set1_ps((float)actionSettings.displacementFactor)));
  for (int32_t v = 0; v < meshStore.vertexCount; ++v) {
    // A texture coordinate packs the row in the high 16 bits and the column in the low 16, for a
    // texture 512 texels wide: 7 | 9 << 16 reads index 9 * 512 + 7 = 4615.
    const uint32_t vt = meshStore.vertexTexCoords[v];
    const uint32_t texel = screen.texture[(vt >> 16) * 512 + (vt & 0xFFFF)];
    // Only the low 24 bits are compared, so with target 0xFFFFFF a texel of 0xFFFFFFFF is skipped
    // too.
    if ((texel & 0xFFFFFF) == actionSettings.targetColour) continue;
    // The sign bit is tested instead of z < 0, so -0.0 counts as facing the viewer and +0.0 does
    // not.
    uint32_t zBits;
    std::memcpy(&zBits, &meshStore.viewVertexNormals[v].z, 4);
    if (facingOnly && (zBits >> 31) == 0) continue;
    // The three colour bytes add up to 0 to 765, which a float holds exactly; the only
    // approximation in s comes from k and the final multiplication.
    const float s = (float)((texel & 0xFF) + ((texel >> 8) & 0xFF) + ((texel >> 16) & 0xFF)) * k;
    const Vec3& n = meshStore.vertexNormals[v];
    Vec3& p = (*positions)[v];
    p = {p.x + n.x * s, p.y + n.y * s, p.z + n.z * s};
  }
}

// ------------------------------------------------------------ fixture

class DisplacementTest : public MeshStoreTest {
 protected:
  // The settings are global, so the values a test changes are put back before the next one runs;
  // tests that set no factor rely on 5800.
  void TearDown() override {
    actionSettings.displacementFactor = 5800;
    actionSettings.targetColour = 0xFFFFFF;
    MeshStoreTest::TearDown();
  }

  void setScope(bool facingOnly) { button(buttonTriangulateScope).currentOption = facingOnly ? 1 : 0; }
  // Returns a copy, so the snapshot stays valid when makeDisplacement moves the stored positions
  // in place.
  std::vector<Vec3> positionsNow() const { return std::vector<Vec3>(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount); }

  // A mesh of random vertices (no faces are needed) with random normals of
  // any length, texture coordinates and view normals whose z is often +-0.
  void installRandomVertices(uint32_t seed, int count) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Vec3> positions(count);
    for (Vec3& p : positions) p = {unit(random), unit(random), unit(random)};
    // The mesh must be installed first, since the loop below writes into the store's per-vertex
    // arrays.
    installTestMesh(positions, {});
    for (int v = 0; v < count; ++v) {
      meshStore.vertexNormals[v] = {unit(random), unit(random), 2.0f * unit(random)};
      // Row and column both stay within 0 to 511, so the largest index is 511 * 512 + 511 =
      // 262143, the last texel.
      meshStore.vertexTexCoords[v] = (uint32_t)(random() % 512) | (uint32_t)(random() % 512) << 16;
      // About a quarter of the vertices get +0.0 and a quarter -0.0, the two values that a
      // sign-bit test and a z < 0 test treat differently.
      const int zKind = (int)(random() % 4);
      meshStore.viewVertexNormals[v] = {0.0f, 0.0f, zKind == 0 ? 0.0f : zKind == 1 ? -0.0f : unit(random)};
    }
  }

  SavedImages savedImages;
};

bool sameBytes(const std::vector<Vec3>& a, const Vec3* b) {
  // The empty case returns early because data() may then be null, which memcmp must not be given.
  // Comparing bytes also tells -0.0 from +0.0, which == would not.
  return a.empty() || std::memcmp(a.data(), b, a.size() * sizeof(Vec3)) == 0;
}

// ------------------------------------------------------------ against the reference

TEST_F(DisplacementTest, RandomVerticesMatchTheReference) {
  std::mt19937 random(77);
  for (uint32_t& texel : screen.texture) {
    const int kind = (int)(random() % 8);
    // White and black each fill about an eighth of the texture, so either skipped colour really
    // occurs. Kind 2 sets the top byte, which must affect neither the colour comparison nor the
    // brightness sum.
    texel = kind == 0 ? 0xFFFFFF : kind == 1 ? 0 : kind == 2 ? 0xFF000000u | (uint32_t)random() : random() & 0xFFFFFF;
  }
  struct Case {
    uint32_t seed;
    int32_t factor;
    uint32_t skipped;
    bool facingOnly;
  };
  const Case cases[] = {{1, 5800, 0xFFFFFF, false}, {2, 6800, 0, false}, {3, 13000, 0xFFFFFF, true},
                        {4, 60000, 0, true},        {5, 30000, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    installRandomVertices(c.seed, 5000);
    actionSettings.displacementFactor = c.factor;
    actionSettings.targetColour = c.skipped;
    setScope(c.facingOnly);
    // Taken once per case, outside the run loop, so the reference accumulates both displacements
    // just as the store does.
    std::vector<Vec3> expected = positionsNow();
    // Twice: the second run starts from the moved positions.
    for (int run = 0; run < 2; ++run) {
      referenceDisplacement(&expected, c.facingOnly);
      makeDisplacement(meshStore, displacementSetting());
      EXPECT_TRUE(sameBytes(expected, meshStore.vertexPositions)) << "run " << run;
    }
  }
}

// ------------------------------------------------------------ cases

TEST_F(DisplacementTest, WhiteTextureMovesBy765OverTheFactorUnlessWhiteIsSkipped) {
  std::fill(screen.texture, screen.texture + 512 * 512, 0xFFFFFFu);
  installRandomVertices(8, 200);
  setScope(false);
  const std::vector<Vec3> before = positionsNow();

  // Every texel now equals the skipped colour, so nothing may move, and the same snapshot still
  // serves as the baseline for the second run below.
  actionSettings.targetColour = 0xFFFFFF;
  makeDisplacement(meshStore, displacementSetting());
  EXPECT_TRUE(sameBytes(before, meshStore.vertexPositions));

  actionSettings.targetColour = 0;
  actionSettings.displacementFactor = displacementFactors[0];  // option "1": 765 / 6800 = 0.1125
  makeDisplacement(meshStore, displacementSetting());
  // The approximate reciprocal is used again so the positions can be compared by bytes; the check
  // below allows it 0.1 percent around 765 / 6800.
  const float s = 765.0f * approxReciprocal1(6800.0f);
  EXPECT_NEAR(s, 0.1125f, 0.1125f * 0.001f);
  for (int32_t v = 0; v < meshStore.vertexCount; ++v) {
    const Vec3& n = meshStore.vertexNormals[v];
    const Vec3 expected{before[v].x + n.x * s, before[v].y + n.y * s, before[v].z + n.z * s};
    EXPECT_EQ(std::memcmp(&meshStore.vertexPositions[v], &expected, sizeof(Vec3)), 0) << v;
  }
}

TEST_F(DisplacementTest, BlackTexelLeavesItsVertexInPlace) {
  std::fill(screen.texture, screen.texture + 512 * 512, 0xFFFFFFu);
  installRandomVertices(9, 300);
  // Half the vertices look at a black texel.
  for (int32_t v = 0; v < meshStore.vertexCount; v += 2) {
    meshStore.vertexTexCoords[v] = 7u | 9u << 16;
  }
  // Black is not the skipped colour here, so these vertices pass the colour check and stay put
  // because their brightness is 0, making the added offset zero.
  screen.texture[9 * 512 + 7] = 0;
  actionSettings.targetColour = 0xFFFFFF;
  // The bytes add up to 1 + 2 + 3 = 6, so at factor 5800 a vertex moves by about 0.001 of its
  // normal: little, but enough to change its bytes.
  screen.texture[0] = 0x010203;  // and one dim texel for the others
  for (int32_t v = 1; v < meshStore.vertexCount; v += 2) meshStore.vertexTexCoords[v] = 0;
  setScope(false);
  const std::vector<Vec3> before = positionsNow();
  makeDisplacement(meshStore, displacementSetting());
  for (int32_t v = 0; v < meshStore.vertexCount; ++v) {
    const bool moved = std::memcmp(&meshStore.vertexPositions[v], &before[v], sizeof(Vec3)) != 0;
    EXPECT_EQ(moved, v % 2 == 1) << v;
  }
}

// With "posi" only the vertices whose view normal points towards the viewer
// (z negative) move: on a sphere seen along z, the near half grows.
TEST_F(DisplacementTest, FacingOnlyMovesTheNearHalfOfASphere) {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  makeSphere(2000, &positions, &faces);
  // Without the swap the normals would point inward and the displaced vertices would shrink
  // towards the centre, failing the radius check below.
  for (Face& f : faces) std::swap(f.b, f.c);  // outward normals
  installTestMesh(positions, faces);
  prepareMesh(meshStore, false, texProjectionSetting());
  // Has to follow prepareMesh, so that the view normals match the final vertex normals; the loop
  // below then predicts which vertices move from the sign of vertexNormals z.
  std::memcpy(meshStore.viewVertexNormals, meshStore.vertexNormals, (size_t)meshStore.vertexCount * sizeof(Vec3));  // an unrotated view
  std::fill(screen.texture, screen.texture + 512 * 512, 0xFFFFFFu);
  actionSettings.targetColour = 0;
  setScope(true);
  const std::vector<Vec3> before = positionsNow();
  makeDisplacement(meshStore, displacementSetting());
  int moved = 0;
  for (int32_t v = 0; v < meshStore.vertexCount; ++v) {
    const Vec3& p = meshStore.vertexPositions[v];
    const float r0 = std::sqrt(before[v].x * before[v].x + before[v].y * before[v].y + before[v].z * before[v].z);
    const float r1 = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (std::signbit(meshStore.vertexNormals[v].z)) {
      // At factor 5800 a white texel moves a vertex by 765 / 5800, about 0.132 along a unit
      // normal, which leaves some room above the 0.1 required.
      EXPECT_GT(r1, r0 + 0.1f) << v;
      EXPECT_LT(p.z, 0.0f) << v;
      ++moved;
    } else {
      EXPECT_EQ(std::memcmp(&p, &before[v], sizeof(Vec3)), 0) << v;
    }
  }
  // The bounds are loose around one half because vertices are not spread evenly and those near the
  // rim can fall on either side.
  EXPECT_GT(moved, meshStore.vertexCount / 3);
  EXPECT_LT(moved, meshStore.vertexCount * 2 / 3);
}

TEST_F(DisplacementTest, ShowsItsProgressText) {
  installRandomVertices(10, 10);
  // Clearing the buffer first lets the comparison cover all 500 x 30 pixels, background included,
  // and shows that the text was drawn by this run and is still there when it returns.
  fillWords(statusBuffer, 500 * 30, 0);
  makeDisplacement(meshStore, displacementSetting());
  std::vector<uint32_t> expected(500 * 30, 0);
  drawText(5, 5, expected.data(), 500, 30, "Making displacement ..");
  EXPECT_EQ(std::memcmp(expected.data(), statusBuffer, expected.size() * sizeof(uint32_t)), 0);
}

}  // namespace
