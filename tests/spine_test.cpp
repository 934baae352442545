// Screen layout, shared helpers, mesh store, button table and frame stages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <vector>

#include "core/format_decimal.h"
#include "core/random.h"
#include "mesh/mesh_store.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "render/frame_driver.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/settings.h"
#include "tests/test_support.h"

TEST(ScreenMetrics, ViewSizesFromDesktop) {
  struct Case {
    int width, height, viewW, viewH;
  } cases[] = {{1366, 768, 936, 668}, {1280, 1024, 848, 924}, {1918, 1080, 1488, 980}, {1367, 769, 936, 668}};
  for (const Case& c : cases) {
    setScreenMetrics(c.width, c.height);
    EXPECT_EQ(screen.viewWidth, c.viewW) << c.width;
    EXPECT_EQ(screen.viewHeight, c.viewH) << c.height;
    EXPECT_EQ(screen.viewWidth % 4, 0);
    EXPECT_EQ(screen.viewCenter[0], c.viewW / 2);
    EXPECT_EQ(screen.dragClampMax[1], c.viewH - 6);
    EXPECT_EQ(screen.targetCornerB[0], (float)(c.viewW - 7));
  }
}

TEST(NextRandom, SequenceRangeAndWrap) {
  // The first value from the start seed, by hand: (0xF2A6 + 0x9248) mod 2^16
  // = 0x84EE, rotated right by 3 = 0xD09D; 255 * 0xD09D >> 16 = 207.
  randomSeed = 0xF2A6;
  EXPECT_EQ(nextRandom(0, 255), 207);
  EXPECT_EQ(randomSeed, 0xD09D);
  randomSeed = 0xF2A6;
  for (int i = 0; i < 10000; ++i) {
    int16_t v = nextRandom(-1000, 1000);
    ASSERT_GE(v, -1000);
    ASSERT_LT(v, 1000);
  }
  // hi <= lo wraps in 16 bits: d = (5 - 10) mod 2^16.
  randomSeed = 0x1234;
  uint16_t s = (uint16_t)(0x1234 + 0x9248);
  s = (uint16_t)((s >> 3) | (s << 13));
  int16_t expected = (int16_t)(uint16_t)(10 + (((uint32_t)(uint16_t)(5 - 10) * s) >> 16));
  EXPECT_EQ(nextRandom(10, 5), expected);
}

TEST(FillWords, FillsExactlyTheCount) {
  alignas(16) uint32_t cells[11];
  for (uint32_t& c : cells) c = 7;
  fillWords(cells, 9, 0xABCD1234);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(cells[i], 0xABCD1234u);
  EXPECT_EQ(cells[9], 7u);
}

// Small fills, fills of four equal bytes and large (streamed) fills, and the
// cached fill of any size, each from start offsets across a 64-byte line,
// over cells of which some whole lines, some lines but one cell and some
// single cells hold the value already: exactly the cells asked for end up as the value, the cells
// around them keep theirs.
TEST(FillWords, EverySizeOffsetAndValue) {
  const size_t sizes[] = {0, 1, 3, 4, 5, 17, 1000, 65535, 65536, 65537, 300001};
  const uint32_t values[] = {0u, 0xFFFFFFFFu, 0x13880000u, 0x476A601Au, 0x5A5A5A5Au};
  const size_t offsets[] = {0, 1, 2, 3, 7, 12, 15};
  std::vector<uint32_t> cells(300001 + 32);
  for (bool cached : {false, true})
    for (size_t size : sizes)
      for (size_t offset : offsets)
        for (uint32_t value : values) {
          SCOPED_TRACE(testing::Message() << "cached " << cached << " size " << size << " offset " << offset << " value "
                                          << value);
          uint32_t* line = reinterpret_cast<uint32_t*>((reinterpret_cast<uintptr_t>(cells.data() + 15) & ~uintptr_t(63)));
          const size_t base = (size_t)(line - cells.data()) + offset;
          if (base + size + 1 > cells.size()) continue;
          // Lines in turn: all cells held; all but one (a different one each
          // line); every seventh cell held.
          auto before = [&](size_t i) {
            const size_t fromLine = i - (size_t)(line - cells.data());
            const size_t lineNumber = fromLine / 16, kind = lineNumber % 3;
            const bool held = kind == 0 || (kind == 1 && fromLine % 16 != lineNumber % 16) || (kind == 2 && i % 7 == 0);
            return held ? value : (uint32_t)i * 2654435761u;
          };
          for (size_t i = 0; i < base + size + 1; ++i) cells[i] = before(i);
          if (cached)
            fillWordsCached(cells.data() + base, size, value);
          else
            fillWords(cells.data() + base, size, value);
          size_t wrong = 0;
          for (size_t i = 0; i < base + size + 1; ++i) wrong += cells[i] != (i >= base && i < base + size ? value : before(i));
          EXPECT_EQ(wrong, 0u);
        }
}

TEST(MeshStore, FitToUnitCube) {
  // Vector code reads 16 bytes from each 12-byte record: every array keeps a
  // spare record after its last one.
  std::vector<Vec3> cube = {{0, 0, 0}, {10, 10, 10}, {5, 0, 10}, {}};
  fitMeshToUnitCube(cube.data(), 3);
  const float tolerance = 1.5f / 4096;
  EXPECT_NEAR(cube[0].x, -1.0f, tolerance);
  EXPECT_NEAR(cube[1].z, 1.0f, tolerance);
  EXPECT_EQ(cube[2].x, 0.0f);
  std::vector<Vec3> box = {{0, 0, 0}, {2, 4, 8}, {}};
  fitMeshToUnitCube(box.data(), 2);
  EXPECT_NEAR(box[1].x, 0.25f, tolerance);
  EXPECT_NEAR(box[1].y, 0.5f, tolerance);
  EXPECT_NEAR(box[1].z, 1.0f, tolerance);
  // All vertices in one point: moved to the origin, no NaN.
  std::vector<Vec3> point = {{3, 3, 3}, {3, 3, 3}, {}};
  fitMeshToUnitCube(point.data(), 2);
  EXPECT_EQ(point[0].x, 0.0f);
  EXPECT_EQ(point[1].z, 0.0f);
}

TEST(MeshStore, ArraysZeroFilledWithSpareBytesAndKeepGeometry) {
  setUpTestScreen();
  installTestMesh({{1, 2, 3}, {4, 5, 6}}, {{0, 1, 1}});
  Vec3* positions = meshStore.vertexPositions;
  Face* faces = meshStore.faceVertices;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(faces) % 16, 0u);
  EXPECT_GE(meshStore.vertexPositionsCapacity, 2 * 12 + 16u);
  meshStore.vertexCount = 5000;  // as after an operation that built bigger arrays itself
  meshStore.faceCount = 9000;
  ASSERT_TRUE(allocateMeshStore(keepGeometry));
  EXPECT_EQ(meshStore.vertexPositions, positions);
  EXPECT_EQ(meshStore.faceVertices, faces);
  EXPECT_EQ(meshStore.vertexPositions[1].y, 5.0f);
  EXPECT_GE(meshStore.edgeListCapacity, 9000u * 24);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(meshStore.vertexNormals[i].x, 0.0f);
  meshStore.vertexCount = 2;
  meshStore.faceCount = 1;
}

TEST(MeshStore, FailedAllocationReportsAndLeavesArrayNull) {
  setUpTestScreen();
  installTestMesh({{1, 2, 3}}, {{0, 0, 0}});
  pageAllocFailAfter(3);
  EXPECT_FALSE(allocateMeshStore(keepGeometry));
  pageAllocFailAfter(0);
  EXPECT_TRUE(allocateMeshStore(keepGeometry));
}

TEST(ButtonTable, StartOptionsLabelsAndLookup) {
  resetButtonTable();
  EXPECT_EQ(renderMode(), 18);
  EXPECT_EQ(buttonPanel.table[buttonCount].pressed, 0xFFFF);
  for (int i = 0; i < buttonCount; ++i) {
    EXPECT_EQ(buttonPanel.table[i].id, i + 1);
    EXPECT_EQ(std::strlen(buttonPanel.table[i].label), 10u);
    EXPECT_LT(buttonPanel.table[i].currentOption, buttonPanel.table[i].optionCount);
  }
  EXPECT_EQ(findButtonByLabel("dr. model"), buttonDrawModel);
  EXPECT_EQ(findButtonByLabel("dr. model "), buttonDrawModel);
  EXPECT_EQ(findButtonByLabel("t&d wh|pos"), buttonTriangulateScope);
  EXPECT_EQ(findButtonByLabel("dr."), 0);
  EXPECT_EQ(std::string(button(buttonTexMapping).optionLabels + 5 * 3), "sph.");
  EXPECT_EQ(std::string(button(buttonSetWeldTolerance).optionLabels + 5 * 6), "7   ");
  EXPECT_EQ(std::string(renderModeNames + 36 * 13, 36), "Simple line without z coord. interp.");
  // 22 wraps to 0; 255-option commands cycle through 0..254.
  button(buttonDrawModel).currentOption = 22;
  activateButton(buttonDrawModel);
  EXPECT_EQ(renderMode(), 0);
  EXPECT_EQ(buttonPanel.activeCommand, buttonDrawModel);
  button(buttonRandomShadow).currentOption = 254;
  activateButton(buttonRandomShadow);
  EXPECT_EQ(buttonOption(buttonRandomShadow), 0);
  resetButtonTable();
}

TEST(FormatDecimal, Extremes) {
  char text[12];
  formatDecimal(0, text);
  EXPECT_STREQ(text, "0");
  formatDecimal(4294967295u, text);
  EXPECT_STREQ(text, "4294967295");
  formatDecimal(1000000, text);
  EXPECT_STREQ(text, "1000000");
}

TEST(FrameDriver, ClearsByModeAndDepthFormat) {
  setUpTestScreen(800, 500);
  installTestMesh({{0, 0, 0}}, {});
  prepareMesh(meshStore, false, texProjectionSetting());
  const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
  struct Case {
    int mode;
    uint32_t picture, depth;
    size_t depthCells;
  } cases[] = {{1, 0, farDepthFixed, pixels},          {12, 0, farDepthFixed, pixels},
               {13, 0, farDepthFloatBits, pixels},     {19, 0, farDepthFloatBits, 4 * pixels},
               {21, 0xFFFFFFFF, farDepthFloatBits, pixels}};
  for (const Case& c : cases) {
    fillWords(screen.depthBuffer, 4 * pixels, 0x5A5A5A5A);
    fillWords(screen.frameBuffer, pixels, 0x123456);
    button(buttonDrawModel).currentOption = (uint8_t)c.mode;
    renderFrame(meshStore, currentRenderSettings());
    EXPECT_EQ(screen.frameBuffer[pixels / 2 + 3], c.picture) << c.mode;
    EXPECT_EQ(screen.depthBuffer[0], c.depth) << c.mode;
    EXPECT_EQ(screen.depthBuffer[c.depthCells - 1], c.depth) << c.mode;
    if (c.depthCells < 4 * pixels) {
      EXPECT_EQ(screen.depthBuffer[c.depthCells], 0x5A5A5A5Au) << c.mode;
    }
  }
  resetButtonTable();
}

// Reference version of the motion-blur fade, one byte at a time, in memory
// order.
static void referenceMotionBlur(std::vector<uint8_t>& bytes, size_t w, size_t h) {
  const size_t rowBytes = w * 4;
  std::fill(bytes.begin(), bytes.begin() + rowBytes, 0);
  for (size_t i = rowBytes; i < rowBytes * (h - 3); ++i) {
    auto avg = [](int a, int b) { return (a + b + 1) / 2; };
    int v = avg(avg(bytes[i + rowBytes], bytes[i - rowBytes]), avg(bytes[i - 16], bytes[i + 16])) - 1;
    bytes[i] = (uint8_t)(v < 0 ? 0 : v);
  }
  std::fill(bytes.begin() + rowBytes * (h - 3), bytes.begin() + rowBytes * (h - 2), 0);
}

TEST(FrameDriver, MotionBlurMatchesTheReferenceVersionAndKeepsLastRows) {
  setUpTestScreen(800, 500);
  const size_t w = screen.viewWidth, h = screen.viewHeight;
  randomSeed = 0x1357;
  for (size_t i = 0; i < w * h; ++i) screen.frameBuffer[i] = (uint32_t)nextRandom(0, 32767) * 131071u;
  std::vector<uint8_t> expected(reinterpret_cast<uint8_t*>(screen.frameBuffer),
                                reinterpret_cast<uint8_t*>(screen.frameBuffer + w * h));
  for (int frame = 0; frame < 3; ++frame) {
    motionBlur();
    referenceMotionBlur(expected, w, h);
  }
  EXPECT_EQ(std::memcmp(expected.data(), screen.frameBuffer, w * h * 4), 0);
  // A uniform picture fades to black; rows H - 2 and H - 1 are never touched.
  fillWords(screen.frameBuffer, w * h, 0x00101010);
  for (int i = 0; i < 20; ++i) motionBlur();
  EXPECT_EQ(screen.frameBuffer[w * (h / 2) + w / 2], 0u);
  EXPECT_EQ(screen.frameBuffer[w * (h - 2) + 5], 0x00101010u);
  EXPECT_EQ(screen.frameBuffer[w * (h - 1) + 5], 0x00101010u);
}

TEST(FrameDriver, ScreenOffsetCentresTheView) {
  setUpTestScreen(800, 500);
  installTestMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  prepareMesh(meshStore, false, texProjectionSetting());
  viewTransform.angleX = viewTransform.angleY = viewTransform.angleZ = 0;
  viewTransform.zoom = 100.0f;
  button(buttonDrawModel).currentOption = 14;
  renderFrame(meshStore, currentRenderSettings());
  // Fitted: the box x in [0,1] becomes [-1,1]; vertex 0 lands at the left.
  EXPECT_NEAR(meshStore.viewVertexPositions[0].x, (float)(screen.viewWidth / 2) - 100.0f, 0.1f);
  EXPECT_NEAR(meshStore.viewVertexPositions[0].y, (float)(screen.viewHeight / 2) - 100.0f, 0.1f);
  // Mode 14 lights the vertices inside the viewport.
  int px = (int)lrintf(meshStore.viewVertexPositions[1].x), py = (int)lrintf(meshStore.viewVertexPositions[1].y);
  EXPECT_EQ(screen.frameBuffer[py * screen.viewWidth + px], 0x00FFFFFFu);
  resetButtonTable();
}
