// The two-band modes 0-8 and 10 clear and draw each band strip by strip.
// Drawn that way, a frame must give the picture and depth buffer that
// clearing the band whole and drawing it whole gives: every pixel sees the
// same faces in the same order, and no row keeps anything of the frame
// before. The quadrant modes without a depth pre-pass clear each quadrant on
// its worker: nothing of the frame before may remain there either. The line
// modes and the nodes clear and draw each band on its worker: the frame must
// be what one clear and one pass over all rows give. The workers of the two-band, line,
// quadrant and peeling modes take the corners (line ends) from runs of
// converted vertices; without them they convert the corners face by face
// (edge by edge), and the frame must not change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/prepare_mesh.h"
#include "render/advanced/draw_line.h"
#include "render/clear_view.h"
#include "platform/platform.h"
#include "render/frame_driver.h"
#include "render/render_modes.h"
#include "render/render_settings.h"
#include "render/screen.h"
#include "render/startup_images.h"
#include "render/transform.h"
#include "render/vertex_corners.h"
#include "shell/buttons.h"
#include "shell/settings.h"
#include "tests/test_support.h"

namespace {

class BandStripsTest : public testing::Test {
 protected:
  void SetUp() override {
    setUpTestScreen();
    prepareOneTimeTables();
    prepareLightsAndImages(buttonOption(buttonBumps));
    viewTransform.zoom = screen.viewHeight * 0.45f;
    viewTransform.angleX = 20;
    viewTransform.angleY = 40;
  }
  void TearDown() override {
    releaseTestMesh();
    resetButtonTable();
  }

  struct Buffers {
    std::vector<uint32_t> picture, depth;
    bool operator==(const Buffers&) const = default;
  };

  // The frame drawn over a picture and depth buffers full of `junk`.
  Buffers frame(const RenderSettings& settings, uint32_t junk = 0x01234567) {
    const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
    fillWords(screen.frameBuffer, pixels, junk ^ 0x01ABCDEF);
    fillWords(screen.depthBuffer, 4 * pixels, junk);
    fillWords(screen.auxDepthBuffer, pixels, junk);
    renderFrame(meshStore, settings);
    return Buffers{std::vector<uint32_t>(screen.frameBuffer, screen.frameBuffer + pixels),
                   std::vector<uint32_t>(screen.depthBuffer, screen.depthBuffer + pixels)};
  }
};

// Two meshes: a closed sphere (small faces, each in one or two strips) and
// random overlapping triangles, large ones across many strips, degenerate
// and deleted ones among them, so that the depth order decides pixels.
TEST_F(BandStripsTest, StripsDrawWhatWholeBandsDraw) {
  for (int meshKind = 0; meshKind < 2; ++meshKind) {
    std::vector<Vec3> positions;
    std::vector<Face> faces;
    if (meshKind == 0)
      makeSphere(3000, &positions, &faces);
    else
      makeRandomMesh(7, 300, 400, &positions, &faces);
    installTestMesh(positions, faces);
    prepareMesh(meshStore, false, texProjectionSetting());
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10})
      for (bool culling : {true, false}) {
        SCOPED_TRACE(testing::Message() << "mesh " << meshKind << " mode " << mode << " culling " << culling);
        RenderSettings settings = currentRenderSettings();
        settings.mode = mode;
        settings.culling = culling;
        settings.bandStrips = false;
        const Buffers whole = frame(settings);
        settings.bandStrips = true;
        const Buffers strips = frame(settings);
        EXPECT_TRUE(strips == whole);
        // Drawn: the picture is not only the clear colour.
        size_t drawn = 0;
        for (uint32_t p : strips.picture) drawn += p != 0;
        EXPECT_GT(drawn, 1000u);
      }
  }
}

TEST_F(BandStripsTest, LineBandsDrawWhatOnePassDraws) {
  installPreparedSphere(3000);
  const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
  for (int mode : {9, 11, 12, 13, 14}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    RenderSettings settings = currentRenderSettings();
    settings.mode = mode;
    const Buffers banded = frame(settings);
    // The same view positions, cleared and drawn on this thread in one pass
    // (mode 14: each vertex inside the viewport a white pixel).
    fillWords(screen.frameBuffer, pixels, 0x01ABCDEF);
    fillWords(screen.depthBuffer, 4 * pixels, 0x01234567);
    clearViewRows(renderModeTraits[mode], true, 0, screen.viewHeight, ClearStores::cached);
    if (mode == 14) {
      for (int32_t v = 0; v < meshStore.vertexCount; ++v) {
        const float x = std::nearbyint(meshStore.viewVertexPositions[v].x), y = std::nearbyint(meshStore.viewVertexPositions[v].y);
        if (x >= 0 && x < screen.viewWidth && y >= 0 && y < screen.viewHeight)
          screen.frameBuffer[(size_t)y * screen.viewWidth + (size_t)x] = 0x00FFFFFF;
      }
    } else {
      drawLineMode(meshStore, mode);
    }
    EXPECT_TRUE(std::memcmp(banded.picture.data(), screen.frameBuffer, pixels * 4) == 0);
    EXPECT_TRUE(std::memcmp(banded.depth.data(), screen.depthBuffer, pixels * 4) == 0);
    size_t drawn = 0;
    for (uint32_t p : banded.picture) drawn += p != 0;
    EXPECT_GT(drawn, 1000u);
  }
}

// A sphere whose faces the strips take, one too large for them (each band
// drawn whole) and random triangles with a vertex that is not a number
// (its faces and edges are not drawn); the two-band, line, quadrant and
// peeling modes (with the depth pre-pass of 17-19 and 22).
TEST_F(BandStripsTest, CornersWithoutTheBlockDrawTheSame) {
  for (int meshKind = 0; meshKind < 3; ++meshKind) {
    std::vector<Vec3> positions;
    std::vector<Face> faces;
    if (meshKind == 2)
      makeRandomMesh(11, 300, 400, &positions, &faces);
    else
      makeSphere(meshKind == 0 ? 3000 : 80000, &positions, &faces);
    installTestMesh(positions, faces);
    prepareMesh(meshStore, false, texProjectionSetting());
    if (meshKind == 2) meshStore.vertexPositions[faces[7].b].y = std::numeric_limits<float>::quiet_NaN();
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22}) {
      if (meshKind == 1 && (mode >= 15 || mode == 9 || mode >= 11)) continue;  // only the two-band modes take strips
      SCOPED_TRACE(testing::Message() << "mesh " << meshKind << " mode " << mode);
      RenderSettings settings = currentRenderSettings();
      settings.mode = mode;
      const Buffers withBlock = frame(settings);
      releaseVertexCorners();
      pageAllocFailAfter(1);
      const Buffers withoutBlock = frame(settings);
      EXPECT_FALSE(pageAllocFailPending());  // the block was asked for, and refused
      pageAllocFailAfter(0);
      EXPECT_TRUE(withoutBlock == withBlock);
      size_t drawn = 0;
      for (uint32_t p : withBlock.picture) drawn += p != 0;
      EXPECT_GT(drawn, 1000u);
    }
  }
}

TEST_F(BandStripsTest, QuadrantClearsLeaveNothingOfTheFrameBefore) {
  installPreparedSphere(2000);
  for (int mode : {15, 16, 21}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    RenderSettings settings = currentRenderSettings();
    settings.mode = mode;
    const Buffers overJunk = frame(settings, 0x01234567), overOtherJunk = frame(settings, 0x7F00FF00);
    EXPECT_TRUE(overJunk == overOtherJunk);
    size_t drawn = 0;
    for (uint32_t p : overJunk.picture) drawn += p != overJunk.picture[0];
    EXPECT_GT(drawn, 1000u);
  }
}

}  // namespace
