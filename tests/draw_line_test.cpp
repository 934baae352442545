// The single-colour line, the Gouraud and textured lines and the line modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "mesh/mesh_store.h"
#include "render/advanced/draw_line.h"
#include "render/screen.h"
#include "tests/test_support.h"

namespace {

constexpr int imageWidth = 64, imageHeight = 48;

// The pixels of an image that are not 0, as (x, y).
std::set<std::pair<int, int>> litPixels(const uint32_t* image, int width, int height) {
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (image[y * width + x]) lit.insert({x, y});
  return lit;
}

std::set<std::pair<int, int>> drawOne(int x1, int y1, int x2, int y2, int lx = 0, int ly = 0, int ux = imageWidth,
                                      int uy = imageHeight) {
  std::vector<uint32_t> image(imageWidth * imageHeight, 0);
  drawLine(x1, y1, x2, y2, 0x123456, image.data(), imageWidth, lx, ly, ux, uy);
  return litPixels(image.data(), imageWidth, imageHeight);
}

}  // namespace

TEST(DrawLine, WindowAcceptsTwoToLastAndRejectsOneAndTheEdge) {
  struct Case {
    int x1, y1, x2, y2;
    bool drawn;
  };
  const Case cases[] = {
      {2, 20, 30, 20, true},  {1, 20, 30, 20, false}, {30, 20, 63, 20, true}, {30, 20, 64, 20, false},
      {10, 2, 10, 30, true},  {10, 1, 10, 30, false}, {10, 30, 10, 47, true}, {10, 30, 10, 48, false},
      {63, 47, 2, 2, true},   {-5, 20, 30, 20, false}, {30, 20, 30, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!drawOne(c.x1, c.y1, c.x2, c.y2).empty(), c.drawn) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  // A window with its own lower corner: x must exceed lx + 1 = 11.
  EXPECT_TRUE(drawOne(11, 20, 30, 20, 10, 10, 40, 30).empty());
  EXPECT_FALSE(drawOne(12, 20, 30, 20, 10, 10, 40, 30).empty());
  EXPECT_TRUE(drawOne(12, 20, 40, 20, 10, 10, 40, 30).empty());
  EXPECT_FALSE(drawOne(12, 12, 39, 29, 10, 10, 40, 30).empty());
}

TEST(DrawLine, VerticalHorizontalAndPoint) {
  std::set<std::pair<int, int>> vertical;
  for (int y = 2; y <= 10; ++y) vertical.insert({7, y});
  EXPECT_EQ(drawOne(7, 2, 7, 10), vertical);
  EXPECT_EQ(drawOne(7, 10, 7, 2), vertical);

  // A horizontal line leaves out its larger-x end, whichever end that is.
  std::set<std::pair<int, int>> horizontal;
  for (int x = 2; x <= 9; ++x) horizontal.insert({x, 5});
  EXPECT_EQ(drawOne(2, 5, 10, 5), horizontal);
  EXPECT_EQ(drawOne(10, 5, 2, 5), horizontal);

  EXPECT_EQ(drawOne(20, 20, 20, 20), (std::set<std::pair<int, int>>{{20, 20}}));

  // The pitch is the image's, not the window's.
  std::vector<uint32_t> wide(100 * 10, 0);
  drawLine(3, 3, 3, 4, 0xFF, wide.data(), 100, 0, 0, 50, 10);
  EXPECT_EQ(wide[3 * 100 + 3], 0xFFu);
  EXPECT_EQ(wide[4 * 100 + 3], 0xFFu);
}

TEST(DrawLine, RunsCoverEveryRowContiguously) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> px(2, imageWidth - 1), py(2, imageHeight - 1);
  for (int trial = 0; trial < 400; ++trial) {
    int x1 = px(random), y1 = py(random), x2 = px(random), y2 = py(random);
    if (y1 == y2) continue;
    auto lit = drawOne(x1, y1, x2, y2);
    int yl = std::min(y1, y2), yh = std::max(y1, y2);
    int dx = std::abs(x2 - x1), dy = yh - yl;
    std::vector<std::vector<int>> rows(imageHeight);
    for (auto [x, y] : lit) {
      ASSERT_GE(y, yl);
      ASSERT_LE(y, yh);
      ASSERT_GE(x, std::min(x1, x2));
      ASSERT_LE(x, std::max(x1, x2));
      rows[y].push_back(x);
    }
    for (int y = yl; y <= yh; ++y) {
      const std::vector<int>& run = rows[y];
      ASSERT_FALSE(run.empty()) << x1 << "," << y1 << " " << x2 << "," << y2 << " row " << y;
      ASSERT_EQ(run.back() - run.front() + 1, (int)run.size()) << "gap in row " << y;
      // About |dx| / (|dy| + 1) pixels per row, and at least one.
      ASSERT_LE((int)run.size(), dx / (dy + 1) + 2);
    }
    // Consecutive rows' runs meet or overlap by at most one column.
    for (int y = yl; y < yh; ++y) {
      int gapRight = rows[y + 1].front() - rows[y].back();
      int gapLeft = rows[y].front() - rows[y + 1].back();
      ASSERT_LE(std::max(gapRight, gapLeft), 1) << x1 << "," << y1 << " " << x2 << "," << y2 << " row " << y;
    }
  }
  // A shallow line: (2, 2) to (21, 3), x walked from 2.5 in steps of 9.5:
  // row 2 gets 2..10, row 3 gets 11..20.
  std::set<std::pair<int, int>> shallow;
  for (int x = 2; x <= 10; ++x) shallow.insert({x, 2});
  for (int x = 11; x <= 20; ++x) shallow.insert({x, 3});
  EXPECT_EQ(drawOne(2, 2, 21, 3), shallow);
}

namespace {

// A small screen with a float or fixed depth buffer.
class LineRasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpTestScreen(800, 500);  // 368 x 400 viewport
    fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0);
  }
  void fillFloatDepth(float depth) {
    uint32_t bits;
    std::memcpy(&bits, &depth, 4);
    fillWords(screen.depthBuffer, (size_t)screen.viewWidth * screen.viewHeight, bits);
  }
  uint32_t& pixel(int x, int y) { return screen.frameBuffer[y * screen.viewWidth + x]; }
  float floatDepth(int x, int y) {
    float d;
    std::memcpy(&d, &screen.depthBuffer[y * screen.viewWidth + x], 4);
    return d;
  }
  int32_t fixedDepth(int x, int y) { return (int32_t)screen.depthBuffer[y * screen.viewWidth + x]; }
  std::set<std::pair<int, int>> lit() { return litPixels(screen.frameBuffer, screen.viewWidth, screen.viewHeight); }

  static GouraudLineEnd gEnd(int x, int y, float blue, float green, float red, float depth) {
    GouraudLineEnd e;
    e.x = x;
    e.y = y;
    e.colour[0] = blue;
    e.colour[1] = green;
    e.colour[2] = red;
    e.colour[3] = 1.0f;
    e.depth = depth;
    return e;
  }
};

}  // namespace

TEST_F(LineRasterTest, GouraudLineInterpolatesInDrawingOrderAndSaturates) {
  fillFloatDepth(100.0f);
  // Horizontal, blue 0 -> 80 over len 8: 8 pixels (the larger x left out).
  drawGouraudLine(gEnd(10, 5, 0, 0, 0, 1), gEnd(18, 5, 80, 0, 0, 1));
  for (int k = 0; k < 8; ++k) EXPECT_EQ(pixel(10 + k, 5), 0x01000000u | (uint32_t)(10 * k)) << k;
  EXPECT_EQ(pixel(18, 5), 0u);

  // The first end starts even when it is the right one: runs go left to right.
  drawGouraudLine(gEnd(18, 7, 80, 0, 0, 1), gEnd(10, 7, 0, 0, 0, 1));
  for (int k = 0; k < 8; ++k) EXPECT_EQ(pixel(10 + k, 7), 0x01000000u | (uint32_t)(80 - 10 * k)) << k;

  // Vertical: from the smaller y, both ends drawn, the last in the other's colour.
  drawGouraudLine(gEnd(30, 10, 0, 0, 80, 1), gEnd(30, 2, 0, 0, 0, 1));
  for (int y = 2; y <= 10; ++y) EXPECT_EQ(pixel(30, y), 0x01000000u | (uint32_t)(10 * (y - 2)) << 16) << y;

  // Saturation to 0..255 per channel.
  drawGouraudLine(gEnd(40, 20, -50, 300, 128, 1), gEnd(40, 20, 0, 0, 0, 1));
  EXPECT_EQ(pixel(40, 20), 0x0180FF00u);
}

TEST_F(LineRasterTest, GouraudLineTestsDepthWithoutWriting) {
  fillFloatDepth(10.0f);
  // Depth 0.5 -> 20.5 along 20 pixels: only the pixels nearer than 10 are drawn.
  drawGouraudLine(gEnd(50, 30, 200, 200, 200, 0.5f), gEnd(70, 30, 200, 200, 200, 20.5f));
  int drawn = 0;
  for (int x = 50; x < 70; ++x) drawn += pixel(x, 30) != 0;
  EXPECT_EQ(drawn, 10);
  EXPECT_NE(pixel(50, 30), 0u);
  EXPECT_EQ(pixel(69, 30), 0u);
  // Behind everything: nothing.
  drawGouraudLine(gEnd(50, 40, 200, 200, 200, 11.0f), gEnd(50, 60, 200, 200, 200, 30.0f));
  EXPECT_EQ(pixel(50, 50), 0u);
  // No depth cell was written.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(floatDepth(x, y), 10.0f);
  // Coinciding ends: one pixel in the first end's colour.
  drawGouraudLine(gEnd(90, 90, 1, 2, 3, 0), gEnd(90, 90, 9, 9, 9, 0));
  EXPECT_EQ(pixel(90, 90), 0x01030201u);
  EXPECT_EQ(pixel(91, 90), 0u);
}

namespace {

class TexturedLineTest : public LineRasterTest {
 protected:
  void SetUp() override {
    LineRasterTest::SetUp();
    fillWords(screen.depthBuffer, (size_t)screen.viewWidth * screen.viewHeight, farDepthFixed);
    // Each texel holds its own index (plus one, so that texel 0 shows).
    image.resize(512 * 512);
    for (uint32_t k = 0; k < image.size(); ++k) image[k] = k + 1;
  }
  static TexturedLineEnd tEnd(int x, int y, int z, int u, int v) {
    return {(int16_t)x, (int16_t)y, (int16_t)z, (uint16_t)u, (uint16_t)v};
  }
  std::vector<uint32_t> image;
};

}  // namespace

TEST_F(TexturedLineTest, CasesDrawFromEndOneLeavingEndTwoOut) {
  struct Case {
    const char* name;
    TexturedLineEnd a, b;
    std::vector<std::pair<int, int>> pixels;
  };
  const Case cases[] = {
      {"vertical", tEnd(3, 2, 0, 0, 0), tEnd(3, 6, 0, 4, 0), {{3, 2}, {3, 3}, {3, 4}, {3, 5}}},
      {"vertical swapped", tEnd(3, 6, 0, 4, 0), tEnd(3, 2, 0, 0, 0), {{3, 2}, {3, 3}, {3, 4}, {3, 5}}},
      {"horizontal", tEnd(9, 4, 0, 3, 0), tEnd(6, 4, 0, 0, 0), {{6, 4}, {7, 4}, {8, 4}}},
      {"diagonal down", tEnd(2, 2, 0, 0, 0), tEnd(5, 5, 0, 3, 0), {{2, 2}, {3, 3}, {4, 4}}},
      {"diagonal up", tEnd(6, 6, 0, 4, 0), tEnd(2, 10, 0, 0, 0), {{2, 10}, {3, 9}, {4, 8}, {5, 7}}},
      {"steep", tEnd(2, 2, 0, 0, 0), tEnd(5, 10, 0, 8, 0),
       {{2, 2}, {2, 3}, {2, 4}, {3, 5}, {3, 6}, {3, 7}, {4, 8}, {4, 9}}},
      {"steep leftwards", tEnd(5, 2, 0, 0, 0), tEnd(2, 10, 0, 8, 0),
       {{5, 2}, {4, 3}, {4, 4}, {3, 5}, {3, 6}, {3, 7}, {2, 8}, {2, 9}}},
      {"shallow", tEnd(10, 5, 0, 8, 0), tEnd(2, 2, 0, 0, 0),
       {{2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 3}, {8, 4}, {9, 4}}},
  };
  for (const Case& c : cases) {
    SetUp();
    drawTexturedLine(c.a, c.b, image.data());
    std::set<std::pair<int, int>> expected(c.pixels.begin(), c.pixels.end());
    EXPECT_EQ(lit(), expected) << c.name;
    EXPECT_EQ(expected.size(), c.pixels.size()) << c.name;
  }
  // Coinciding ends draw nothing.
  SetUp();
  drawTexturedLine(tEnd(20, 20, 0, 0, 0), tEnd(20, 20, 0, 0, 0), image.data());
  EXPECT_TRUE(lit().empty());
}

TEST_F(TexturedLineTest, AttributesStepInEightBitFixedPoint) {
  // u 0 -> 8 over 8 pixels steps one texel a pixel; v = 100 is row 100.
  drawTexturedLine(tEnd(40, 10, 0, 0, 100), tEnd(40, 18, 0, 8, 100), image.data());
  for (int k = 0; k < 8; ++k) EXPECT_EQ(pixel(40, 10 + k), 100u * 512 + k + 1) << k;
  // u 0 -> 7 over 8: steps of 224 / 256, the texel column is u >> 8.
  const int columns[] = {0, 0, 1, 2, 3, 4, 5, 6};
  drawTexturedLine(tEnd(50, 10, 0, 0, 0), tEnd(50, 18, 0, 7, 0), image.data());
  for (int k = 0; k < 8; ++k) EXPECT_EQ(pixel(50, 10 + k), (uint32_t)columns[k] + 1) << k;
  // z 0 -> -1 over 3: the step -256 / 3 truncates to -85; depth holds z * 256.
  drawTexturedLine(tEnd(60, 10, 0, 0, 0), tEnd(60, 13, -1, 0, 0), image.data());
  EXPECT_EQ(fixedDepth(60, 10), 0);
  EXPECT_EQ(fixedDepth(60, 11), -85);
  EXPECT_EQ(fixedDepth(60, 12), -170);
  EXPECT_EQ(fixedDepth(60, 13), (int32_t)farDepthFixed);
  // v from 511 past the image's last row wraps to row 0.
  drawTexturedLine(tEnd(70, 10, 0, 5, 511), tEnd(70, 12, 0, 5, 513), image.data());
  EXPECT_EQ(pixel(70, 10), 511u * 512 + 5 + 1);
  EXPECT_EQ(pixel(70, 11), 5u + 1);
}

TEST_F(TexturedLineTest, ViewportTestAndDepthOrder) {
  const int w = screen.viewWidth, h = screen.viewHeight;
  drawTexturedLine(tEnd(0, 0, 0, 0, 0), tEnd(w - 1, 0, 0, 0, 0), image.data());
  EXPECT_NE(pixel(0, 0), 0u);
  drawTexturedLine(tEnd(0, h - 1, 0, 0, 0), tEnd(0, 100, 0, 0, 0), image.data());
  EXPECT_NE(pixel(0, 100), 0u);
  SetUp();
  drawTexturedLine(tEnd(10, 20, 0, 0, 0), tEnd(w, 20, 0, 0, 0), image.data());
  drawTexturedLine(tEnd(10, 30, 0, 0, 0), tEnd(-1, 30, 0, 0, 0), image.data());
  drawTexturedLine(tEnd(10, 40, 0, 0, 0), tEnd(10, h, 0, 0, 0), image.data());
  EXPECT_TRUE(lit().empty());

  // Crossing lines: the first at depth 10 keeps the crossing against an equal
  // depth, a nearer one takes it.
  drawTexturedLine(tEnd(100, 50, 10, 1, 0), tEnd(120, 50, 10, 1, 0), image.data());
  drawTexturedLine(tEnd(110, 40, 10, 2, 0), tEnd(110, 60, 10, 2, 0), image.data());
  EXPECT_EQ(pixel(110, 50), 2u);
  EXPECT_EQ(pixel(110, 49), 3u);
  drawTexturedLine(tEnd(110, 45, 9, 3, 0), tEnd(110, 55, 9, 3, 0), image.data());
  EXPECT_EQ(pixel(110, 50), 4u);
  EXPECT_EQ(fixedDepth(110, 50), 9 * 256);
}

namespace {

// A mesh whose view arrays and edge table are set directly.
class LineModeTest : public TexturedLineTest {
 protected:
  void SetUp() override {
    TexturedLineTest::SetUp();
    std::vector<Vec3> positions(8, Vec3{0, 0, 0});
    installTestMesh(positions, {{0, 1, 2}, {3, 4, 5}});
    for (int i = 0; i < 8; ++i) meshStore.viewVertexNormals[i] = {0.0f, 0.0f, -1.0f};
  }
  void setEdges(std::vector<Edge> edges, std::vector<Vec3> positions) {
    meshStore.edgeCount = (int32_t)edges.size();
    std::memcpy(meshStore.edgeList, edges.data(), edges.size() * sizeof(Edge));
    std::memcpy(meshStore.viewVertexPositions, positions.data(), positions.size() * sizeof(Vec3));
  }
  SavedImages savedImages;
};

}  // namespace

TEST_F(LineModeTest, SimpleLinesRoundSaturateAndSkipOffScreenEdges) {
  setEdges({{0, 1}, {2, 3}, {4, 5}, {6, 7}},
           {{2.5f, 5.0f, 0}, {2.5f, 9.0f, 0},          // x rounds to 2 (even)
            {20.0f, 5.0f, 0}, {-1.0f, 5.0f, 0},        // one end off screen
            {30.0f, 5.0f, 0}, {65546.0f, 5.0f, 0},     // saturates to 32767, not wrapped to 10
            {3.5f, 20.0f, 0}, {3.5f, 21.0f, 0}});      // x rounds to 4
  fillFloatDepth(60000.1f);
  drawLineMode(meshStore, 13);
  std::set<std::pair<int, int>> expected;
  for (int y = 5; y <= 9; ++y) expected.insert({2, y});
  expected.insert({4, 20});
  expected.insert({4, 21});
  EXPECT_EQ(lit(), expected);
  EXPECT_EQ(pixel(2, 5), 0x00FF00u);

  // Mode 9 skips the same edges, and colours from shadeMap.
  fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0);
  fillWords(screen.shadeMap, 512 * 512, 0x00102030);
  drawLineMode(meshStore, 9);
  EXPECT_EQ(lit(), expected);
  EXPECT_EQ(pixel(2, 7), 0x01102030u);
}

TEST_F(LineModeTest, GouraudModeLooksUpEachEndsNormal) {
  fillFloatDepth(60000.1f);
  fillWords(screen.shadeMap, 512 * 512, 0);
  // n = (0.5, -0.2): column 127.5 + 255 -> 382 (even), row -51 + 255 = 204.
  screen.shadeMap[204 * 512 + 382] = 0x00000050;
  screen.shadeMap[382 * 512 + 204] = 0x00FF00FF;  // the transposed texel must not be used
  // n = (0, 0, -1): the centre, row 255 column 255.
  screen.shadeMap[255 * 512 + 255] = 0x00000010;
  meshStore.viewVertexNormals[0] = {0.5f, -0.2f, -0.8f};
  setEdges({{0, 1}}, {{10, 10, 0}, {10, 14, 0}});
  drawLineMode(meshStore, 9);
  EXPECT_EQ(pixel(10, 10), 0x01000050u);
  EXPECT_EQ(pixel(10, 14), 0x01000010u);
  EXPECT_EQ(pixel(10, 12), 0x01000030u);
}

TEST_F(LineModeTest, TexturedModesTakeEnvOrTextureCoordinatesAndClipThemselves) {
  fillWords(screen.envMap, 512 * 512, 0);
  screen.envMap[204 * 512 + 382] = 0xFF0000AA;
  for (int i = 0; i < 8; ++i) meshStore.viewVertexNormals[i] = {0.5f, -0.2f, -0.8f};
  const int w = screen.viewWidth;
  setEdges({{0, 1}, {2, 3}, {4, 5}},
           {{10, 10, 2.5f}, {10, 14, 2.5f},             // z rounds to 2
            {20, 10, 0}, {(float)w, 10, 0},             // x = W: rejected by the line
            {30, 10, 0}, {30.0f + 65536.0f, 10, 0}});   // saturated, so rejected
  drawLineMode(meshStore, 11);
  EXPECT_EQ(pixel(10, 10), 0xFF0000AAu);
  EXPECT_EQ(pixel(10, 13), 0xFF0000AAu);
  EXPECT_EQ(pixel(10, 14), 0u);
  EXPECT_EQ(fixedDepth(10, 10), 2 * 256);
  EXPECT_EQ(pixel(21, 10), 0u);
  EXPECT_EQ(pixel(31, 10), 0u);

  // Mode 12: vertexTexCoords, u low and v high; an end on the last column is fine.
  fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0);
  fillWords(screen.depthBuffer, (size_t)screen.viewWidth * screen.viewHeight, farDepthFixed);
  for (uint32_t k = 0; k < 512 * 512; ++k) screen.texture[k] = k | 0x00800000;
  meshStore.vertexTexCoords[0] = 7 | 3u << 16;
  meshStore.vertexTexCoords[1] = 11 | 3u << 16;
  setEdges({{0, 1}}, {{(float)w - 5, 50, 0}, {(float)w - 1, 50, 0}});
  drawLineMode(meshStore, 12);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(pixel(w - 5 + k, 50), (3u * 512 + 7 + k) | 0x00800000) << k;
  EXPECT_EQ(pixel(w - 1, 50), 0u);
}

// Random edges over the viewport and past it, many with an end on the rows
// around the split, over random depths: in every line mode, drawing all
// edges in the upper rows and then all edges in the lower rows gives the
// picture and depth buffer of drawing them once over all rows, and the upper
// pass writes nothing below the split: what the frame's two line workers
// rely on.
TEST_F(LineModeTest, TwoBandsDrawTheSameLinesAsAllRows) {
  const int w = screen.viewWidth, h = screen.viewHeight, vertices = 200, edges = 600;
  installTestMesh(std::vector<Vec3>(vertices, Vec3{0, 0, 0}), std::vector<Face>(edges / 3 + 1, Face{0, 0, 0}));
  std::mt19937 random(29);
  std::uniform_real_distribution<float> px(-10.0f, w + 10.0f), py(-10.0f, h + 10.0f), pz(-200.0f, 200.0f);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> vertex(0, vertices - 1);
  std::vector<Vec3> positions(vertices);
  for (int i = 0; i < vertices; ++i) {
    positions[i] = {px(random), py(random), pz(random)};
    if (i % 4 == 0) positions[i].y = (float)(h / 2 - 1 + i % 3);
    meshStore.viewVertexNormals[i] = {unit(random), unit(random), -0.5f};
    meshStore.vertexTexCoords[i] = (uint32_t)random() & 0x01FF01FFu;
  }
  std::vector<Edge> list(edges);
  for (Edge& e : list) e = {vertex(random), vertex(random)};
  setEdges(list, positions);
  for (int k = 0; k < 512 * 512; ++k) {
    screen.shadeMap[k] = (uint32_t)random() & 0x00FFFFFFu;
    screen.envMap[k] = (uint32_t)random();
    screen.texture[k] = (uint32_t)random();
  }
  const size_t cells = (size_t)w * h;
  auto reset = [&](int mode) {
    std::mt19937 depths(31);
    fillWords(screen.frameBuffer, cells, 0);
    for (size_t k = 0; k < cells; ++k) {
      const float z = std::uniform_real_distribution<float>(-100.0f, 300.0f)(depths);
      if (mode == 11 || mode == 12)
        screen.depthBuffer[k] = (uint32_t)(int32_t)(z * 256.0f);
      else
        std::memcpy(&screen.depthBuffer[k], &z, 4);
    }
  };
  for (int mode : {9, 11, 12, 13}) {
    for (int split : {h / 2, 1 + (int)(random() % (uint32_t)(h - 1))}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " split " << split);
      reset(mode);
      drawLineMode(meshStore, mode);
      const std::vector<uint32_t> picture(screen.frameBuffer, screen.frameBuffer + cells);
      const std::vector<uint32_t> depth(screen.depthBuffer, screen.depthBuffer + cells);
      EXPECT_GT(lit().size(), 2000u);
      // The upper rows' pass leaves every lower cell as it was.
      reset(mode);
      const std::vector<uint32_t> lowerDepth(screen.depthBuffer + (size_t)split * w, screen.depthBuffer + cells);
      drawLineMode(meshStore, mode, LineRows{0, split});
      ASSERT_TRUE(std::all_of(screen.frameBuffer + (size_t)split * w, screen.frameBuffer + cells,
                              [](uint32_t p) { return p == 0; }));
      ASSERT_TRUE(std::vector<uint32_t>(screen.depthBuffer + (size_t)split * w, screen.depthBuffer + cells) ==
                  lowerDepth);
      drawLineMode(meshStore, mode, LineRows{split, h});
      ASSERT_TRUE(std::vector<uint32_t>(screen.frameBuffer, screen.frameBuffer + cells) == picture);
      ASSERT_TRUE(std::vector<uint32_t>(screen.depthBuffer, screen.depthBuffer + cells) == depth);
    }
  }
}
