// The see-through modes 17 to 20: the depth pre-passes, the front test, the
// four layers and weights of mode 19, the per-pixel lists of mode 20 and its
// memory failure, row 0, and culling against the pre-pass. Triangles are
// placed straight into the view arrays (screen positions, depths, normals,
// texture coordinates), one set of three vertices per face.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/platform.h"
#include "render/advanced/phong.h"
#include "render/frame_stages.h"
#include "render/render_settings.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/settings.h"
#include "tests/lit_reference.h"
#include "tests/test_support.h"

namespace {

using litref::pixel;

struct ScreenTriangle {
  float x[3], y[3];
  float depth;
  float normal[3];
  bool facesViewer;
};

class TransparencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpTestScreen(800, 500);  // 368 x 400 viewport
    fillWords(screen.texture, 512 * 512, 0x0C1014);  // dark, so sums of layers stay below 255
  }
  void TearDown() override { pageAllocFailAfter(0); }

  // Installs the triangles as the mesh, already in screen space; texture
  // coordinates (u, v) = (40, 70) everywhere.
  void install(const std::vector<ScreenTriangle>& tris) {
    std::vector<Vec3> positions(tris.size() * 3, Vec3{0, 0, 0});
    std::vector<Face> faces;
    for (size_t f = 0; f < tris.size(); ++f)
      faces.push_back({(int32_t)(3 * f), (int32_t)(3 * f + 1), (int32_t)(3 * f + 2)});
    installTestMesh(positions, faces);
    for (size_t f = 0; f < tris.size(); ++f) {
      const ScreenTriangle& t = tris[f];
      for (int i = 0; i < 3; ++i) {
        meshStore.viewVertexPositions[3 * f + i] = {t.x[i], t.y[i], t.depth};
        meshStore.viewVertexNormals[3 * f + i] = {t.normal[0], t.normal[1], t.normal[2]};
        meshStore.vertexTexCoords[3 * f + i] = (70u << 16) | 40u;
      }
      meshStore.viewFaceNormals[f] = {0.0f, 0.0f, t.facesViewer ? -1.0f : 1.0f};
    }
  }

  // One frame of the mode from the depth clear on (the view arrays are set).
  void render(int mode) {
    const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
    button(buttonDrawModel).currentOption = (uint8_t)mode;
    fillWords(screen.frameBuffer, pixels, 0);
    fillWords(screen.depthBuffer, mode == 19 ? pixels * 4 : pixels, farDepthFloatBits);
    if (mode == 20) {
      const StageFrame frame;
      prepareDepthPeeling(frame.input);
      drawDepthPeeling(frame.input);
      if (keepPeelBuffer) return;
      finishDepthPeeling();
      return;
    }
    const StageFrame frame;
    drawDepthPrePass(frame.input);
    for (int q = 0; q < 4; ++q) rasterizeQuadrantModes(frame.input, q);
  }

  static ScreenTriangle square(float depth, const float* n = nullptr, bool facesViewer = true) {
    static const float front[3] = {0.2f, -0.3f, -0.9f};
    if (!n) n = front;
    return ScreenTriangle{{10, 90, 10}, {10, 10, 90}, depth, {n[0], n[1], n[2]}, facesViewer};
  }
  // A triangle over rows 0 .. 59.
  static ScreenTriangle overTop(float depth) {
    return ScreenTriangle{{-20, 120, -20}, {-20, -20, 120}, depth, {0.2f, -0.3f, -0.9f}, true};
  }

  static uint32_t added(const std::vector<uint32_t>& values) {
    uint32_t total = 0;
    for (uint32_t v : values) total = (uint32_t)_mm_cvtsi128_si32(
                                  _mm_adds_epu8(_mm_cvtsi32_si128((int)total), _mm_cvtsi32_si128((int)v)));
    return total;
  }
  static uint32_t layer(bool front, float weight) {
    static const float n[3] = {0.2f, -0.3f, -0.9f};
    return litref::texturedGlassPixel(n, 40.0f, 70.0f, front, weight);
  }

  bool keepPeelBuffer = false;
  SavedImages savedImages;
};

TEST_F(TransparencyTest, GlassHighlightsTheFrontSurfaceOnly) {
  const float away[3] = {-0.3f, 0.2f, 0.9f};
  install({square(30.0f, away, false), square(10.0f)});
  render(17);
  const float n[3] = {0.2f, -0.3f, -0.9f};
  EXPECT_EQ(pixel(20, 20), added({litref::glassPixel(away, false), litref::glassPixel(n, true)}));
  render(18);
  EXPECT_EQ(pixel(20, 20), added({litref::texturedGlassPixel(away, 40, 70, false, 1.0f), layer(true, 1.0f)}));
}

TEST_F(TransparencyTest, RowZeroIsNeverFront) {
  install({overTop(10.0f)});
  render(17);
  const float n[3] = {0.2f, -0.3f, -0.9f};
  EXPECT_EQ(pixel(5, 0), litref::glassPixel(n, false));
  EXPECT_EQ(pixel(5, 1), litref::glassPixel(n, true));
  EXPECT_NE(litref::glassPixel(n, false), litref::glassPixel(n, true));
}

TEST_F(TransparencyTest, RowZeroIsNeitherCountedNorDrawnInModes19And20) {
  install({overTop(10.0f), overTop(20.0f)});
  for (int mode : {19, 20}) {
    SCOPED_TRACE(mode);
    keepPeelBuffer = true;
    render(mode);
    for (int x = 0; x < 90; ++x) {
      ASSERT_EQ(pixel(x, 0), 0u) << x;
      ASSERT_NE(pixel(x, 1), 0u) << x;
    }
    if (mode == 19) {
      EXPECT_EQ(litref::depthAt(5, 0), 60000.1f);  // first of the pixel's four cells
    } else {
      for (int x = 0; x < screen.viewWidth; ++x) ASSERT_EQ(screen.layerCountBuffer[x], 0) << x;
      EXPECT_EQ(screen.layerCountBuffer[screen.viewWidth + 5], 2);
      finishDepthPeeling();
    }
    keepPeelBuffer = false;
  }
}

TEST_F(TransparencyTest, WeightedLayersTakeTheirPlaceWeights) {
  // Five surfaces: weights 0.8 (with highlight), 0.5, 0.3, 0.2, and 0.1 for
  // the fifth, which matches none of the four stored layers.
  install({square(50.0f), square(20.0f), square(40.0f), square(10.0f), square(30.0f)});
  render(19);
  EXPECT_EQ(pixel(20, 20), added({layer(true, 0.8f), layer(false, 0.5f), layer(false, 0.3f), layer(false, 0.2f),
                                  layer(false, 0.1f)}));
  install({square(20.0f), square(40.0f), square(10.0f), square(30.0f)});
  render(19);
  EXPECT_EQ(pixel(20, 20),
            added({layer(true, 0.8f), layer(false, 0.5f), layer(false, 0.3f), layer(false, 0.2f)}));
  // Two coincident surfaces (within 1.1) both match two layers: 0.1 each, no
  // highlight.
  install({square(10.0f), square(10.5f)});
  render(19);
  EXPECT_EQ(pixel(20, 20), added({layer(false, 0.1f), layer(false, 0.1f)}));
  // Three, of which two coincide behind a single one.
  install({square(20.0f), square(5.0f), square(20.9f)});
  render(19);
  EXPECT_EQ(pixel(20, 20), added({layer(false, 0.1f), layer(true, 0.8f), layer(false, 0.1f)}));
}

// The four-layer insertion against its plain form: the first layer k with
// z < Lk takes z, layers k .. 2 move one place further, the last drops out.
TEST_F(TransparencyTest, LayerInsertionKeepsTheFourNearestSorted) {
  std::mt19937 random(7);
  const ScreenPoint corners[3] = {makeScreenPoint(4, 4), makeScreenPoint(8, 4), makeScreenPoint(4, 8)};
  for (int round = 0; round < 200; ++round) {
    fillWords(screen.depthBuffer, (size_t)screen.viewWidth * screen.viewHeight * 4, farDepthFloatBits);
    float expected[4] = {60000.1f, 60000.1f, 60000.1f, 60000.1f};
    const int count = 1 + (int)(random() % 9);
    for (int i = 0; i < count; ++i) {
      const float z = (float)(random() % 6) * 0.5f - 1.0f;  // repeats, negatives
      drawLayerDepthTriangle(corners, _mm_set1_ps(z), screen.viewWidth, screen.viewHeight);
      int k = 0;
      while (k < 4 && !(z < expected[k])) ++k;
      if (k < 4) {
        for (int j = 3; j > k; --j) expected[j] = expected[j - 1];
        expected[k] = z;
      }
    }
    const float* cell = reinterpret_cast<float*>(screen.depthBuffer) + 4 * ((size_t)5 * screen.viewWidth + 5);
    for (int k = 0; k < 4; ++k) ASSERT_EQ(cell[k], expected[k]) << round << " " << k;
  }
}

TEST_F(TransparencyTest, CulledBackFacesStillHoldLayers) {
  // The nearer surface faces away: with culling on it is not shaded, but the
  // pre-pass keeps it as layer 0, so the front-facing one is layer 1.
  install({square(5.0f, nullptr, false), square(20.0f)});
  button(buttonCulling).currentOption = 0;  // "on"
  render(19);
  EXPECT_EQ(pixel(20, 20), layer(false, 0.5f));
  button(buttonCulling).currentOption = 1;  // "off"
  render(19);
  EXPECT_EQ(pixel(20, 20), added({layer(true, 0.8f), layer(false, 0.5f)}));
  // Mode 20 ignores culling.
  button(buttonCulling).currentOption = 0;
  render(20);
  EXPECT_EQ(pixel(20, 20), added({layer(true, 1.0f), layer(false, 0.9f)}));
}

TEST_F(TransparencyTest, PeelingWeightsTheFirstTenPlaces) {
  // Covered once: weight 1 with highlight, the same as textured glass.
  install({square(10.0f)});
  render(20);
  const uint32_t once = pixel(20, 20);
  EXPECT_EQ(once, layer(true, 1.0f));
  render(18);
  EXPECT_EQ(pixel(20, 20), once);

  // Eleven surfaces, given far to near: the eleventh place is not drawn.
  std::vector<ScreenTriangle> tris;
  std::vector<uint32_t> expected;
  for (int k = 10; k >= 0; --k) tris.push_back(square(10.0f + 10.0f * k));
  for (int k = 0; k < 10; ++k) expected.push_back(layer(k == 0, (float)(10 - k) * 0.1f));
  install(tris);
  render(20);
  EXPECT_EQ(pixel(20, 20), added(expected));
  tris.erase(tris.begin());  // ten surfaces: the same picture
  install(tris);
  render(20);
  EXPECT_EQ(pixel(20, 20), added(expected));
  tris.erase(tris.begin());  // nine: the tenth place is missing
  install(tris);
  render(20);
  expected.pop_back();
  EXPECT_EQ(pixel(20, 20), added(expected));
}

TEST_F(TransparencyTest, PeelingKeepsTheNearest255OfMore) {
  // 260 surfaces, each nearer than the one before: the count saturates at
  // 255 and the list holds the 255 nearest depths in order.
  std::vector<ScreenTriangle> tris;
  for (int f = 0; f < 260; ++f) tris.push_back(square(3000.0f - 3.0f * f));
  install(tris);
  keepPeelBuffer = true;
  render(20);
  const size_t p = (size_t)20 * screen.viewWidth + 20;
  ASSERT_EQ(screen.layerCountBuffer[p], 255);
  ASSERT_NE(peelLists.buffer, nullptr);
  const float* list = peelLists.buffer + screen.auxDepthBuffer[p];
  for (int k = 0; k < 255; ++k) ASSERT_EQ(list[k], 3000.0f - 3.0f * (259 - k)) << k;
  finishDepthPeeling();
  std::vector<uint32_t> expected;
  for (int k = 0; k < 10; ++k) expected.push_back(layer(k == 0, (float)(10 - k) * 0.1f));
  EXPECT_EQ(pixel(20, 20), added(expected));
}

TEST_F(TransparencyTest, PeelingWithoutMemorySkipsTheFrame) {
  releaseDepthPeeling();
  install({square(10.0f)});
  testing::internal::CaptureStderr();
  pageAllocFailAfter(1);
  render(20);
  pageAllocFailAfter(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n");
  EXPECT_EQ(peelLists.buffer, nullptr);
  EXPECT_EQ(pixel(20, 20), 0u);
  render(20);  // the next frame tries again
  EXPECT_EQ(pixel(20, 20), layer(true, 1.0f));
  // The block is kept while it holds the frame's lists: nothing is allocated.
  pageAllocFailAfter(1);
  render(20);
  EXPECT_TRUE(pageAllocFailPending());
  pageAllocFailAfter(0);
  EXPECT_EQ(pixel(20, 20), layer(true, 1.0f));
  // Twelve layers need more than the kept block holds: a new block, and
  // without the memory the frame draws nothing.
  std::vector<ScreenTriangle> many;
  for (int f = 0; f < 12; ++f) many.push_back(square(100.0f - 5.0f * f));
  install(many);
  testing::internal::CaptureStderr();
  pageAllocFailAfter(1);
  render(20);
  pageAllocFailAfter(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n");
  EXPECT_EQ(peelLists.buffer, nullptr);
  EXPECT_EQ(pixel(20, 20), 0u);
  render(20);
  EXPECT_NE(pixel(20, 20), 0u);
  // Nothing on the screen: nothing allocated, nothing drawn.
  install({ScreenTriangle{{-50, -10, -50}, {10, 10, 90}, 1.0f, {0, 0, -1}, true}});
  keepPeelBuffer = true;
  render(20);
  EXPECT_EQ(peelLists.buffer, nullptr);
  finishDepthPeeling();
}

}  // namespace
