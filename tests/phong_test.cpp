// The lit walk and modes 15 and 16: pixels against one-pixel reference
// versions of the formulas, span clipping at a region's edge, the quadrant split
// (including large triangles with no corner in a quadrant), depth ties, the
// texture-coordinate clamp; and the two programs' pictures of modes 15-21.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/advanced/phong.h"
#include "render/lights.h"
#include "render/screen.h"
#include "tests/lit_reference.h"
#include "tests/test_support.h"

namespace {

using litref::corner;
using litref::pixel;

class PhongTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpTestScreen(800, 500);  // 368 x 400 viewport
    for (int i = 0; i < 512 * 512; ++i) screen.texture[i] = (uint32_t)(i * 2654435761u) & 0xFFFFFF;
    clear();
  }
  void clear() {
    const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
    fillWords(screen.frameBuffer, pixels, 0);
    fillWords(screen.depthBuffer, pixels * 4, farDepthFloatBits);
  }
  ScreenRegion whole() const { return ScreenRegion{0, (int16_t)screen.viewHeight, 0, (int16_t)screen.viewWidth}; }
  SavedImages savedImages;
};

const float normals[][3] = {
    {0.0f, 0.0f, -1.0f},   // facing the viewer (light 0 head on)
    {0.3f, -0.4f, -0.8f},  // oblique
    {0.0f, 0.0f, 1.0f},    // facing away: negative diffuse, positive d^8 specular
    {-0.7f, 0.7f, 0.1f},   // edge-on
    {2.0f, 1.0f, -3.0f},   // not unit length
};

TEST_F(PhongTest, PixelsMatchTheOnePixelFormulas) {
  for (const auto& n : normals) {
    SCOPED_TRACE(testing::Message() << n[0] << " " << n[1] << " " << n[2]);
    clear();
    drawPhongTriangle(corner(10, 10, 5.0f, n), corner(60, 12, 5.0f, n), corner(20, 50, 5.0f, n), whole(),
                      drawPhongSpan);
    const uint32_t expected = litref::phongPixel(n);
    int drawn = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 70; ++x)
        if (litref::depthAt(x, y) == 5.0f) {
          ++drawn;
          ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
        }
    EXPECT_GT(drawn, 500);

    // Mode 16 with texture coordinates varying across the triangle.
    clear();
    drawTexturedPhongTriangle(corner(100, 10, 5.0f, n, 3.0f, 7.0f), corner(164, 10, 5.0f, n, 67.0f, 7.0f),
                              corner(100, 42, 5.0f, n, 3.0f, 39.0f), whole(), drawTexturedPhongSpan);
    // Steps of exactly 1 texel per pixel: pixel (100 + i, 10 + j) has (3 + i, 7 + j).
    for (int j = 0; j < 30; ++j)
      for (int i = 0; i < 63 - 2 * j; ++i)
        ASSERT_EQ(pixel(100 + i, 10 + j), litref::texturedPhongPixel(n, 3.0f + i, 7.0f + j)) << i << "," << j;
  }
}

TEST_F(PhongTest, LightsCombineByTheirMaximumNotTheirSum) {
  // With the three lights' colours the one-pixel value is the per-channel
  // maximum; the sum would be brighter in some channel for this normal.
  const float n[3] = {0.3f, -0.4f, -0.8f};
  drawPhongTriangle(corner(10, 10, 1.0f, n), corner(40, 10, 1.0f, n), corner(10, 40, 1.0f, n), whole(),
                    drawPhongSpan);
  float nn[4];
  litref::unit(n, nn);
  uint32_t sum = 0;
  for (int c = 0; c < 3; ++c) {
    float total = 0;
    for (int l = 0; l < 3; ++l) {
      const PhongLight& L = sceneLights.phong[l];
      const float d = litref::lightDot(l, nn);
      total += std::max(0.0f, ((d * L.diffuse[c] + L.ambient[c]) + litref::pow2n(d, 3) * L.specular[c]) *
                                  (c == 2 ? 170.0f : 51.0f));
    }
    sum |= (uint32_t)std::min(255, (int)std::nearbyint(std::min(total, 65535.0f)) / 256) << (8 * c);
  }
  EXPECT_EQ(pixel(15, 15), litref::phongPixel(n));
  EXPECT_NE(pixel(15, 15), sum);
}

TEST_F(PhongTest, ClippedSpanKeepsTheValuesOfTheClipColumn) {
  struct Case {
    int xa, xb;
    float za, zb, ua, ub;
    int16_t xStart, xEnd;
  };
  const Case cases[] = {
      {0, 100, 0.0f, 100.0f, 0.0f, 50.0f, 40, 368},     // entering from the left
      {100, 0, 100.0f, 0.0f, 50.0f, 0.0f, 40, 368},     // ends given right to left
      {-50, 300, 1.0f, 2.0f, 511.0f, 0.0f, 184, 368},   // a third of a texel per pixel
      {10, 250, 7.3f, -2.9f, 1.0f, 400.0f, 0, 184},     // cut on the right only
      {-30000, 30000, 0.0f, 1.0f, 0.0f, 1.0f, 184, 368},
  };
  const float n0[3] = {0.1f, 0.2f, -1.0f}, n1[3] = {-0.5f, 0.3f, -0.2f};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xa << ".." << c.xb << " in " << c.xStart << ".." << c.xEnd);
    const PhongSpanEnd a{c.xa, _mm_setr_ps(n0[0], n0[1], n0[2], 0), _mm_setr_ps(c.za, c.ua, 0, 0)};
    const PhongSpanEnd b{c.xb, _mm_setr_ps(n1[0], n1[1], n1[2], 0), _mm_setr_ps(c.zb, c.ub, 0, 0)};
    PhongSpan s;
    ASSERT_TRUE(clipPhongSpan(5, a, b, ScreenRegion{0, 10, c.xStart, c.xEnd}, &s));
    const PhongSpanEnd& left = c.xa < c.xb ? a : b;
    const PhongSpanEnd& right = c.xa < c.xb ? b : a;
    const int startX = std::max<int>(left.x, c.xStart);
    EXPECT_EQ(s.x, startX);
    EXPECT_EQ(s.end, std::min<int>(right.x, c.xEnd));
    // The values at the clip column: start + step * (clip - start).
    alignas(16) float lv[4], rv[4], got[4], ln[4], rn[4], gotN[4];
    _mm_store_ps(lv, left.values), _mm_store_ps(rv, right.values), _mm_store_ps(got, s.values);
    _mm_store_ps(ln, left.normal), _mm_store_ps(rn, right.normal), _mm_store_ps(gotN, s.normal);
    const float width = (float)(right.x - left.x), k = (float)(startX - left.x);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i], lv[i] + ((rv[i] - lv[i]) / width) * k) << "value " << i;
      EXPECT_EQ(gotN[i], ln[i] + ((rn[i] - ln[i]) / width) * k) << "normal " << i;
    }
  }
  // Rows outside the region, empty spans and spans beside the region draw
  // nothing.
  const PhongSpanEnd a{10, _mm_setzero_ps(), _mm_setzero_ps()}, b{20, _mm_setzero_ps(), _mm_setzero_ps()};
  PhongSpan s;
  EXPECT_FALSE(clipPhongSpan(10, a, b, ScreenRegion{0, 10, 0, 100}, &s));
  EXPECT_FALSE(clipPhongSpan(5, a, a, ScreenRegion{0, 10, 0, 100}, &s));
  EXPECT_FALSE(clipPhongSpan(5, a, b, ScreenRegion{0, 10, 20, 100}, &s));
  EXPECT_FALSE(clipPhongSpan(5, a, b, ScreenRegion{0, 10, 0, 10}, &s));
  EXPECT_TRUE(clipPhongSpan(5, a, b, ScreenRegion{0, 10, 19, 100}, &s));
}

// The four quadrants together give the picture of one region over the whole
// viewport, also for triangles none of whose corners lies in a quadrant's
// rows or columns (a large triangle after zooming in).
TEST_F(PhongTest, QuadrantsTogetherDrawWhatOneRegionDraws) {
  const int w = screen.viewWidth, h = screen.viewHeight;
  const float n[3] = {0.2f, -0.1f, -1.0f};
  struct Tri {
    int x[3], y[3];
  };
  const Tri tris[] = {
      {{-500, 4 * w, -500}, {-400, -400, 4 * h}},        // covers everything, corners far outside
      {{-20000, 20000, 0}, {h / 2 + 10, h / 2 + 10, 30000}},  // covers the lower quadrants only
      {{w / 2 - 3, w / 2 + 90, w / 2 - 40}, {5, h - 7, h / 2}},  // ordinary, crossing the split
  };
  for (const Tri& t : tris) {
    // Constant attributes, so that clipping at a quadrant edge and stepping
    // from the span start give the same values.
    const PhongCorner c0 = corner(t.x[0], t.y[0], 3.0f, n), c1 = corner(t.x[1], t.y[1], 3.0f, n),
                      c2 = corner(t.x[2], t.y[2], 3.0f, n);
    clear();
    drawPhongTriangle(c0, c1, c2, whole(), drawPhongSpan);
    const std::vector<uint32_t> one(screen.frameBuffer, screen.frameBuffer + (size_t)w * h);
    clear();
    for (int q = 0; q < 4; ++q) drawPhongTriangle(c0, c1, c2, quadrantRegion(q), drawPhongSpan);
    const std::vector<uint32_t> four(screen.frameBuffer, screen.frameBuffer + (size_t)w * h);
    EXPECT_TRUE(one == four);
    EXPECT_GT(std::count(four.begin(), four.end(), litref::phongPixel(n)), 100);
  }
  // The first triangle reaches every pixel.
  clear();
  for (int q = 0; q < 4; ++q)
    drawPhongTriangle(corner(-500, -400, 3.0f, n), corner(4 * w, -400, 3.0f, n), corner(-500, 4 * h, 3.0f, n),
                      quadrantRegion(q), drawPhongSpan);
  const std::vector<uint32_t> all(screen.frameBuffer, screen.frameBuffer + (size_t)w * h);
  EXPECT_EQ(std::count(all.begin(), all.end(), litref::phongPixel(n)), (long)w * h);
}

TEST_F(PhongTest, EqualDepthKeepsTheFirstAndEdgesFollowTheWalk) {
  const float n1[3] = {0, 0, -1}, n2[3] = {0.6f, 0.6f, -0.5f};
  drawPhongTriangle(corner(10, 10, 2.0f, n1), corner(50, 10, 2.0f, n1), corner(10, 50, 2.0f, n1), whole(),
                    drawPhongSpan);
  drawPhongTriangle(corner(10, 10, 2.0f, n2), corner(50, 10, 2.0f, n2), corner(10, 50, 2.0f, n2), whole(),
                    drawPhongSpan);
  EXPECT_EQ(pixel(12, 12), litref::phongPixel(n1));
  // A nearer face replaces it.
  drawPhongTriangle(corner(10, 10, 1.0f, n2), corner(50, 10, 1.0f, n2), corner(10, 50, 1.0f, n2), whole(),
                    drawPhongSpan);
  EXPECT_EQ(pixel(12, 12), litref::phongPixel(n2));
  // Rows 10 .. 49 are drawn, not the bottom corner's row; a row's right end
  // is excluded; three corners on one row draw nothing.
  EXPECT_NE(pixel(10, 10), 0u);
  EXPECT_EQ(pixel(10, 50), 0u);
  EXPECT_EQ(pixel(50, 10), 0u);
  EXPECT_NE(pixel(49, 10), 0u);
  clear();
  drawPhongTriangle(corner(10, 70, 2.0f, n1), corner(50, 70, 2.0f, n1), corner(90, 70, 2.0f, n1), whole(),
                    drawPhongSpan);
  const std::vector<uint32_t> all(screen.frameBuffer, screen.frameBuffer + (size_t)screen.viewWidth * screen.viewHeight);
  EXPECT_EQ(std::count(all.begin(), all.end(), 0u), (long)all.size());
}

TEST_F(PhongTest, TextureCoordinatesClampAt510) {
  // Columns 510 and 511 (and rows 510, 511) hold different colours, so the
  // clamp shows: every coordinate from 510 up reads texel 510 alone.
  for (int r = 0; r < 512; ++r) {
    screen.texture[r * 512 + 510] = 0x804020;
    screen.texture[r * 512 + 511] = 0xFFFFFF;
  }
  for (int c = 0; c < 512; ++c) screen.texture[511 * 512 + c] = 0xFFFFFF;
  const float n[3] = {0.1f, 0.1f, -1.0f};
  auto colourAt = [&](float u, float v) {
    clear();
    drawTexturedPhongTriangle(corner(10, 10, 1, n, u, v), corner(30, 10, 1, n, u, v), corner(10, 30, 1, n, u, v),
                              whole(), drawTexturedPhongSpan);
    return pixel(12, 12);
  };
  const uint32_t at510 = colourAt(510.0f, 100.0f);
  EXPECT_EQ(at510, litref::texturedPhongPixel(n, 510.0f, 100.0f));
  EXPECT_EQ(colourAt(510.7f, 100.0f), at510);
  EXPECT_EQ(colourAt(600.0f, 100.0f), at510);
  EXPECT_EQ(colourAt(65535.0f, 100.0f), at510);
  EXPECT_NE(colourAt(509.5f, 100.0f), at510);
  const uint32_t corner510 = colourAt(510.0f, 510.0f);
  EXPECT_EQ(colourAt(700.0f, 530.0f), corner510);
  EXPECT_EQ(corner510, litref::texturedPhongPixel(n, 510.0f, 510.0f));
}

// Both programs draw the same pictures of the lit modes (the horizontal sums
// are formed differently in the two builds).
TEST(TwoBuildsRender, LitModesGiveIdenticalPictures) {
  std::string script;
  const std::string baselineDir = makeTempDir("lit_baseline"), sse3Dir = makeTempDir("lit_sse3");
  auto scriptFor = [](const std::string& dir) {
    std::string s;
    for (int mode = 15; mode <= 21; ++mode)
      s += "set \"dr. model\" " + std::to_string(mode) + "\nframes 3\nview " + dir + "/mode" + std::to_string(mode) +
           ".png\n";
    return s + "quit\n";
  };
  const std::vector<std::string> arguments = {"--headless", "--screen", "800x500", "--script", "-",
                                              std::string(sourceDir) + "/samples/torus.3ds"};
  const ProgramRun baseline = runProgram(programBaseline, arguments, scriptFor(baselineDir));
  const ProgramRun sse3 = runProgram(programSse3, arguments, scriptFor(sse3Dir));
  ASSERT_EQ(baseline.exitCode, 0) << baseline.err;
  ASSERT_EQ(sse3.exitCode, 0) << sse3.err;
  std::string previous;
  for (int mode = 15; mode <= 21; ++mode) {
    SCOPED_TRACE(mode);
    const std::string file = "/mode" + std::to_string(mode) + ".png";
    const std::string a = readFileBytes(baselineDir + file), b = readFileBytes(sse3Dir + file);
    ASSERT_GT(a.size(), 100u);
    EXPECT_TRUE(a == b);
    EXPECT_NE(a, previous);
    previous = a;
  }
}

}  // namespace
