// The combined classic modes: bump mapping (4), Gouraud shading with texture
// (6), double texture (7), bump with texture (8) and flat shading with a float
// depth buffer (10): how they relate to the plain modes they build on, the
// pushed environment lookup and its black outside the map, the band split,
// the float depth test and its four-pixel groups, and the dispatcher's
// wiring of each mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "render/bump_slopes.h"
#include "render/classic_texture_rasterizers.h"
#include "render/draw_flat_triangle_float_z.h"
#include "render/raster_dispatch.h"
#include "render/rasterizers.h"
#include "render/render_settings.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/settings.h"
#include "tests/random_span_check.h"
#include "tests/test_support.h"

namespace {

float farFloat() {
  float f;
  std::memcpy(&f, &farDepthFloatBits, sizeof f);
  return f;
}

inline uint32_t packUV(uint32_t u, uint32_t v) { return (v << 16) | (u & 0xFFFF); }

// Per-channel 255 * c >> 8 of the three colour bytes.
uint32_t scaledBy255(uint32_t pixel) {
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) out |= ((((pixel >> (8 * i)) & 0xFF) * 255u) >> 8) << (8 * i);
  return out;
}

// The images the modes read are shared with other tests: each test starts
// from its own contents and puts the old ones back.
class ClassicModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpTestScreen(1366, 768);
    w = screen.viewWidth;
    h = screen.viewHeight;
    clear();
  }
  void clear(uint32_t depthClear = farDepthFixed) {
    fillWords(screen.frameBuffer, (size_t)w * h, 0);
    fillWords(screen.depthBuffer, (size_t)w * h, depthClear);
  }
  std::vector<uint32_t> frame() const { return std::vector<uint32_t>(screen.frameBuffer, screen.frameBuffer + (size_t)w * h); }
  std::vector<uint32_t> depth() const { return std::vector<uint32_t>(screen.depthBuffer, screen.depthBuffer + (size_t)w * h); }
  // The pixels whose depth no longer holds the clear value.
  std::set<size_t> written(uint32_t depthClear = farDepthFixed) const {
    std::set<size_t> s;
    for (size_t i = 0; i < (size_t)w * h; ++i)
      if (screen.depthBuffer[i] != depthClear) s.insert(i);
    return s;
  }
  float* floatDepth() const { return reinterpret_cast<float*>(screen.depthBuffer); }
  uint32_t& pixel(int x, int y) { return screen.frameBuffer[(size_t)y * w + x]; }

  int w = 0, h = 0;
  SavedImages savedImages;
};

// Distinct, scrambled texels with a chosen top byte.
void fillHashed(uint32_t* image, uint32_t seed, uint32_t topByte) {
  for (uint32_t i = 0; i < 512 * 512; ++i) image[i] = ((i + seed) * 2654435761u >> 8) | (topByte << 24);
}

// One triangle with per-corner attributes of every kind the modes take.
struct Corners {
  ScreenPoint p[3];
  int16_t z[3];
  uint32_t tex[3], env[3];
  uint16_t colour[3][3];  // blue, green, red
};

Corners randomCorners(std::mt19937& random, int xLo, int xHi, int yLo, int yHi) {
  std::uniform_int_distribution<int> xs(xLo, xHi), ys(yLo, yHi), zs(-500, 500), texels(0, 1000), envs(10, 500),
      colours(0, 255);
  Corners c;
  for (int i = 0; i < 3; ++i) {
    c.p[i] = makeScreenPoint(xs(random), ys(random));
    c.z[i] = (int16_t)zs(random);
    c.tex[i] = packUV(texels(random), texels(random));
    c.env[i] = packUV(envs(random), envs(random));
    for (int k = 0; k < 3; ++k) c.colour[i][k] = (uint16_t)colours(random);
  }
  return c;
}

void drawMode4(const Corners& c, int32_t yStart, int32_t yEnd) {
  drawBumpTriangle({c.p[0], c.z[0], c.tex[0], c.env[0]}, {c.p[1], c.z[1], c.tex[1], c.env[1]},
                   {c.p[2], c.z[2], c.tex[2], c.env[2]}, screen.envMap, currentBumpSlopes(screen.bumpMap), yStart, yEnd);
}
void drawMode6(const Corners& c, int32_t yStart, int32_t yEnd) {
  GouraudTexturedCorner k[3];
  for (int i = 0; i < 3; ++i) k[i] = {c.p[i], c.z[i], c.colour[i][0], c.colour[i][1], c.colour[i][2], c.tex[i]};
  drawGouraudTexturedTriangle(k[0], k[1], k[2], screen.texture, yStart, yEnd);
}
void drawMode7(const Corners& c, int32_t yStart, int32_t yEnd) {
  drawDoubleTexturedTriangle({c.p[0], c.z[0], c.tex[0], c.env[0]}, {c.p[1], c.z[1], c.tex[1], c.env[1]},
                             {c.p[2], c.z[2], c.tex[2], c.env[2]}, screen.envMap, screen.texture, yStart, yEnd);
}
void drawMode8(const Corners& c, int32_t yStart, int32_t yEnd) {
  BumpTexturedCorner k[3];
  for (int i = 0; i < 3; ++i) k[i] = {c.p[i], c.z[i], c.tex[i], c.env[i], c.tex[i]};
  drawBumpTexturedTriangle(k[0], k[1], k[2], screen.envMap, currentBumpSlopes(screen.bumpMap), screen.texture, yStart, yEnd);
}
// Mode 10 has no band: the whole viewport in one call.
void drawMode10(const Corners& c, int32_t, int32_t) {
  drawFlatTriangleFloatZ(c.p[0], c.p[1], c.p[2], c.z[0] * 0.5f, c.z[1] * 0.5f, c.z[2] * 0.5f, 0x00C0FFEEu, screen.viewWidth,
                         screen.viewHeight, screen.frameBuffer, reinterpret_cast<float*>(screen.depthBuffer));
}

struct ModeRasterizer {
  const char* name;
  void (*draw)(const Corners& c, int32_t yStart, int32_t yEnd);
  uint32_t depthClear;
};
const ModeRasterizer banded[] = {{"mode 4", drawMode4, farDepthFixed},
                                 {"mode 6", drawMode6, farDepthFixed},
                                 {"mode 7", drawMode7, farDepthFixed},
                                 {"mode 8", drawMode8, farDepthFixed}};
const ModeRasterizer allModes[] = {banded[0], banded[1], banded[2], banded[3],
                                   {"mode 10", drawMode10, farDepthFloatBits}};

void fillTestImages(std::mt19937& random) {
  fillHashed(screen.envMap, 1, 0xFF);
  fillHashed(screen.texture, 2, 0x80);
  for (int i = 0; i < 512 * 512; ++i) screen.bumpMap[i] = (uint8_t)(random() & 0xFF);
}

// Random triangles, including tall ones with no corner in a band and ones
// far off-screen, with random attributes: two bands draw the same pixels and
// depths as one band over all rows.
TEST_F(ClassicModesTest, TwoBandsDrawTheSamePixelsAsOneBand) {
  std::mt19937 random(23);
  fillTestImages(random);
  for (const ModeRasterizer& r : banded) {
    SCOPED_TRACE(r.name);
    for (int trial = 0; trial < 60; ++trial) {
      Corners c = randomCorners(random, -300, w + 300, -400, h + 400);
      if (trial == 0) {  // corners above and below both bands
        c.p[0] = makeScreenPoint(200, -100);
        c.p[1] = makeScreenPoint(600, -50);
        c.p[2] = makeScreenPoint(400, h + 100);
      }
      clear();
      r.draw(c, 0, h);
      const std::vector<uint32_t> one = frame(), oneDepth = depth();
      clear();
      r.draw(c, 0, h / 2);
      r.draw(c, h / 2, h);
      ASSERT_EQ(frame(), one) << "trial " << trial;
      ASSERT_EQ(depth(), oneDepth) << "trial " << trial;
      if (trial == 0) {
        EXPECT_GT(written().size(), 10000u);
      }
    }
  }
}

// With a constant height field mode 4 is environment mapping: the same
// pixels as mode 3, each showing nearly the same texel (the coordinates reach
// only 255/256 of their change along an edge and step by rounded quotients),
// and with the same depths.
// envMap holds each texel's own index, so the pixel tells which texel it is.
TEST_F(ClassicModesTest, ConstantHeightFieldGivesTheEnvironmentPicture) {
  for (uint32_t i = 0; i < 512 * 512; ++i) screen.envMap[i] = i | 0xFF000000u;
  std::fill(screen.bumpMap, screen.bumpMap + 512 * 512, 77);
  std::mt19937 random(8);
  size_t compared = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const Corners c = randomCorners(random, -100, w + 100, -100, h + 100);
    clear();
    drawTexturedTriangle({c.p[0], c.z[0], c.env[0]}, {c.p[1], c.z[1], c.env[1]}, {c.p[2], c.z[2], c.env[2]}, screen.envMap, 0,
                         h);
    const std::vector<uint32_t> environment = frame(), environmentDepth = depth();
    clear();
    drawMode4(c, 0, h);
    ASSERT_EQ(depth(), environmentDepth) << trial;
    for (size_t p = 0; p < environment.size(); ++p) {
      if (environmentDepth[p] == farDepthFixed) continue;
      const int u3 = (int)(environment[p] & 511), v3 = (int)((environment[p] >> 9) & 511);
      const int u4 = (int)(screen.frameBuffer[p] & 511), v4 = (int)((screen.frameBuffer[p] >> 9) & 511);
      ASSERT_EQ(screen.frameBuffer[p] >> 24, 0xFFu) << "black at " << p << " trial " << trial;
      // 255/256 of up to 500 texels along an edge, and the rounded span steps
      // drifting by up to half a unit per pixel across the viewport.
      ASSERT_LE(std::abs(u4 - u3), 6) << trial;
      ASSERT_LE(std::abs(v4 - v3), 6) << trial;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100000u);
}

// The pushed lookup, on triangles whose corners all share one texture and
// one environment coordinate pair: column (eu + gx), row (ev + gy) with
// gx = left - right and gy = up - down neighbours of the height field, which
// wraps; black once the pushed texel leaves 0..511. Mode 8 multiplies the
// same lookup by the texture texel, byte by byte, and is black there too.
TEST_F(ClassicModesTest, PushedLookupIsBlackOutsideTheEnvironmentMap) {
  for (uint32_t i = 0; i < 512 * 512; ++i) screen.envMap[i] = 0x80000000u | i;
  std::fill(screen.texture, screen.texture + 512 * 512, 0xFFFFFFFFu);
  std::mt19937 random(1);
  struct Case {
    int tu, tv;                      // height-field texel
    int left, right, up, down;       // its neighbours' heights
    int eu, ev;                      // environment texel
    int column, row;                 // expected pushed texel, -1: black
  };
  const Case cases[] = {
      {100, 100, 255, 0, 0, 0, 256, 40, 511, 40},     // gx = +255 reaches the last column
      {100, 100, 255, 0, 0, 0, 257, 40, -1, -1},      // one further: black
      {100, 100, 0, 11, 0, 0, 10, 40, -1, -1},        // gx = -11 from column 10
      {100, 100, 0, 10, 0, 0, 10, 40, 0, 40},         // gx = -10: column 0
      {100, 100, 0, 0, 30, 5, 200, 486, 200, 511},    // gy = +25 down the rows
      {100, 100, 0, 0, 30, 5, 200, 487, -1, -1},
      {100, 100, 0, 0, 0, 200, 200, 199, -1, -1},     // gy = -200
      {0, 0, 9, 0, 0, 4, 300, 300, 309, 296},         // neighbours wrap round the map
      {600, 0, 0, 0, 0, 0, 123, 45, 123, 45},         // texture coordinates wrap, not rejected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tu " << c.tu << " tv " << c.tv << " eu " << c.eu << " ev " << c.ev);
    std::fill(screen.bumpMap, screen.bumpMap + 512 * 512, 0);
    const uint32_t b = ((uint32_t)c.tv * 512 + (uint32_t)c.tu);
    screen.bumpMap[(b - 1) & 0x3FFFF] = (uint8_t)c.left;
    screen.bumpMap[(b + 1) & 0x3FFFF] = (uint8_t)c.right;
    screen.bumpMap[(b - 512) & 0x3FFFF] = (uint8_t)c.up;
    screen.bumpMap[(b + 512) & 0x3FFFF] = (uint8_t)c.down;
    Corners k = randomCorners(random, 0, 0, 0, 0);
    k.p[0] = makeScreenPoint(40, 30), k.p[1] = makeScreenPoint(300, 90), k.p[2] = makeScreenPoint(90, 200);
    for (int i = 0; i < 3; ++i) {
      k.tex[i] = packUV((uint32_t)c.tu, (uint32_t)c.tv);
      k.env[i] = packUV((uint32_t)c.eu, (uint32_t)c.ev);
    }
    const uint32_t expected = c.column < 0 ? 0u : (0x80000000u | (uint32_t)(c.row * 512 + c.column));
    for (auto draw : {drawMode4, drawMode8}) {
      clear();
      draw(k, 0, h);
      const std::set<size_t> s = written();
      ASSERT_GT(s.size(), 10000u);
      const uint32_t want = draw == drawMode8 ? (scaledBy255(expected) | (expected ? 0x7F000000u : 0u)) : expected;
      for (size_t p : s) ASSERT_EQ(screen.frameBuffer[p], want) << (draw == drawMode8 ? "mode 8" : "mode 4");
    }
  }
}

// The slope table of a random height field holds, for every texel, the
// differences of its wrapped neighbours, on the map's edges as inside it.
TEST_F(ClassicModesTest, SlopeTableHoldsEveryTexelsNeighbourDifferences) {
  std::mt19937 random(23);
  std::vector<uint8_t> heights(512 * 512);
  for (uint8_t& height : heights) height = (uint8_t)random();
  std::vector<uint32_t> slopes(512 * 512);
  buildBumpSlopes(heights.data(), slopes.data());
  for (uint32_t b = 0; b < 512 * 512; ++b) {
    const int gx = heights[(b - 1) & 0x3FFFF] - heights[(b + 1) & 0x3FFFF];
    const int gy = heights[(b - 512) & 0x3FFFF] - heights[(b + 512) & 0x3FFFF];
    ASSERT_EQ((int16_t)(slopes[b] & 0xFFFF), gx) << "texel " << b;
    ASSERT_EQ((int16_t)(slopes[b] >> 16), gy) << "texel " << b;
  }
}

// With the white "none" texture mode 7 is mode 4's picture over a constant
// height field (the same walk), each channel scaled by 255/256 and the top
// byte 0xFF; an environment texel of black stays black whatever the texture.
TEST_F(ClassicModesTest, WhiteTextureGivesTheScaledEnvironmentInMode7) {
  std::mt19937 random(13);
  fillHashed(screen.envMap, 5, 0x00);
  for (int i = 0; i < 512 * 512; i += 7) screen.envMap[i] = 0;
  std::fill(screen.texture, screen.texture + 512 * 512, 0xFFFFFFFFu);
  std::fill(screen.bumpMap, screen.bumpMap + 512 * 512, 200);
  size_t black = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const Corners c = randomCorners(random, -100, w + 100, -100, h + 100);
    clear();
    drawMode4(c, 0, h);
    const std::vector<uint32_t> environment = frame(), environmentDepth = depth();
    clear();
    drawMode7(c, 0, h);
    ASSERT_EQ(depth(), environmentDepth);
    for (size_t p = 0; p < environment.size(); ++p) {
      if (environmentDepth[p] == farDepthFixed) continue;
      ASSERT_EQ(screen.frameBuffer[p], scaledBy255(environment[p]) | 0xFF000000u) << p << " trial " << trial;
      black += environment[p] == 0;
    }
  }
  EXPECT_GT(black, 1000u);
  // Mode 3 then agrees with mode 7 up to the small difference of the
  // coordinate walks: on a smooth environment image (blue = column / 2,
  // green = row / 2) the channels differ by at most one or two.
  for (uint32_t v = 0; v < 512; ++v)
    for (uint32_t u = 0; u < 512; ++u) screen.envMap[v * 512 + u] = (u / 2) | ((v / 2) << 8) | 0x00400000u;
  for (int trial = 0; trial < 30; ++trial) {
    const Corners c = randomCorners(random, -100, w + 100, -100, h + 100);
    clear();
    drawTexturedTriangle({c.p[0], c.z[0], c.env[0]}, {c.p[1], c.z[1], c.env[1]}, {c.p[2], c.z[2], c.env[2]}, screen.envMap, 0,
                         h);
    const std::vector<uint32_t> environment = frame(), environmentDepth = depth();
    clear();
    drawMode7(c, 0, h);
    for (size_t p = 0; p < environment.size(); ++p) {
      if (environmentDepth[p] == farDepthFixed) continue;
      const uint32_t want = scaledBy255(environment[p]);
      ASSERT_EQ(screen.frameBuffer[p] >> 16, 0xFF3Fu) << p;
      for (int ch = 0; ch < 2; ++ch)
        ASSERT_LE(std::abs((int)((screen.frameBuffer[p] >> (8 * ch)) & 0xFF) - (int)((want >> (8 * ch)) & 0xFF)), 2) << p;
    }
  }
}

// With a constant height field mode 8 shows mode 7's picture (environment
// times texture) but for the top byte, the product of the two top bytes
// instead of 0xFF. Their walks step the coordinates by delta * 255 * r and by
// delta / (dy / 255); on edges 255 and 510 rows tall with even changes along
// the long edge both give the exact quotient, so the pictures can be compared
// pixel for pixel.
TEST_F(ClassicModesTest, ConstantHeightFieldGivesMode7PictureInMode8) {
  std::mt19937 random(31);
  fillHashed(screen.envMap, 9, 0xFF);
  fillHashed(screen.texture, 10, 0x80);  // top bytes 0xFF * 0x80 >> 8 = 0x7F
  std::fill(screen.bumpMap, screen.bumpMap + 512 * 512, 3);
  std::uniform_int_distribution<int> xs(-200, w + 200), ys(0, h - 511), deltas(-100, 100);
  for (int trial = 0; trial < 80; ++trial) {
    Corners c = randomCorners(random, 0, 0, 0, 0);
    const int y0 = ys(random);
    c.p[0] = makeScreenPoint(xs(random), y0);
    c.p[1] = makeScreenPoint(xs(random), y0 + 255);
    c.p[2] = makeScreenPoint(xs(random), y0 + 510);
    for (uint32_t* coords : {c.tex, c.env}) {  // inside the map: 50 .. 450
      const int u0 = 250 + deltas(random), v0 = 250 + deltas(random);
      coords[0] = packUV(u0, v0);
      coords[1] = packUV(u0 + deltas(random), v0 + deltas(random));
      coords[2] = packUV(u0 + 2 * (deltas(random) / 2), v0 + 2 * (deltas(random) / 2));
    }
    std::swap(c.p[trial % 3], c.p[(trial + 1) % 3]);  // any corner order
    std::swap(c.tex[trial % 3], c.tex[(trial + 1) % 3]);
    std::swap(c.env[trial % 3], c.env[(trial + 1) % 3]);
    clear();
    drawMode7(c, 0, h);
    const std::vector<uint32_t> doubleTextured = frame();
    clear();
    drawMode8(c, 0, h);
    const std::set<size_t> s = written();
    ASSERT_GT(s.size(), 1000u);
    for (size_t p : s) ASSERT_EQ(screen.frameBuffer[p], (doubleTextured[p] & 0x00FFFFFFu) | 0x7F000000u) << trial;
  }
}

// With the white "none" texture mode 6 is mode 2 with every channel scaled by
// 255/256. Edges of 64 and 128 rows make both walks' edge steps exact; a
// uniform colour (and depth) is then identical but for the depth format,
// interpolated colours agree to within the rounding of the two span rules.
TEST_F(ClassicModesTest, WhiteTextureGivesTheScaledGouraudPictureInMode6) {
  std::fill(screen.texture, screen.texture + 512 * 512, 0xFFFFFFFFu);
  std::mt19937 random(19);
  // Spans of at most 300 pixels: wider ones make mode 2's truncated span
  // reciprocal 32768 / width itself drift by several units. Mode 2 also drops
  // the edges' colour fractions at each span start and floors its steps.
  std::uniform_int_distribution<int> xs(100, 400), ys(0, h - 129);
  size_t total = 0;
  for (int trial = 0; trial < 80; ++trial) {
    Corners c = randomCorners(random, 0, 0, 0, 0);
    const int y0 = ys(random);
    c.p[0] = makeScreenPoint(xs(random), y0);
    c.p[1] = makeScreenPoint(xs(random), y0 + 64);
    c.p[2] = makeScreenPoint(xs(random), y0 + 128);
    const bool uniform = trial % 2 == 0;
    if (uniform)
      for (int i = 1; i < 3; ++i) std::copy(c.colour[0], c.colour[0] + 3, c.colour[i]), c.z[i] = c.z[0];
    GouraudCorner g[3];
    for (int i = 0; i < 3; ++i) g[i] = {c.p[i], c.z[i], c.colour[i][0], c.colour[i][1], c.colour[i][2]};
    clear();
    drawGouraudTriangle(g[0], g[1], g[2], 0, h);
    const std::vector<uint32_t> gouraud = frame(), gouraudDepth = depth();
    clear();
    drawMode6(c, 0, h);
    const std::set<size_t> s = written();
    size_t count = 0;
    for (size_t p = 0; p < gouraud.size(); ++p) {
      ASSERT_EQ(gouraudDepth[p] != farDepthFixed, s.count(p) == 1) << p;
      if (!s.count(p)) continue;
      ++count;
      const uint32_t want = scaledBy255(gouraud[p]);
      if (uniform) {
        ASSERT_EQ(screen.frameBuffer[p], want) << p;
        ASSERT_EQ(screen.depthBuffer[p], (uint32_t)(c.z[0] * 128)) << p;  // 7 fraction bits
        continue;
      }
      ASSERT_EQ(screen.frameBuffer[p] >> 24, 0u);
      for (int ch = 0; ch < 3; ++ch)
        ASSERT_LE(std::abs((int)((screen.frameBuffer[p] >> (8 * ch)) & 0xFF) - (int)((want >> (8 * ch)) & 0xFF)), 3)
            << p << " channel " << ch << " trial " << trial;
    }
    EXPECT_EQ(count, s.size());
    total += count;
  }
  EXPECT_GT(total, 100000u);
  // A black texel gives black, whatever the colour.
  std::fill(screen.texture, screen.texture + 512 * 512, 0xFF000000u);
  Corners c = randomCorners(random, 100, 600, 100, 500);
  clear();
  drawMode6(c, 0, h);
  for (size_t p : written()) ASSERT_EQ(screen.frameBuffer[p], 0u);
}

// One-pixel reference versions of the spans of modes 4, 6, 7 and 8 on one row.
// Attributes (8 fraction bits): mode 4 and 7 tu, tv, eu, ev; mode 6 u, v,
// blue, green, red (depth in 7 bits); mode 8 tu, tv, eu, ev, su, sv.
int32_t roundedStep(int32_t a, int32_t b, int32_t width) {
  return (int32_t)std::nearbyint((float)(int32_t)((uint32_t)b - (uint32_t)a) / (float)width);
}

uint32_t bytesProduct(uint32_t a, uint32_t b, int bytes) {
  uint32_t out = 0;
  for (int i = 0; i < bytes; ++i) out |= ((((a >> (8 * i)) & 0xFF) * ((b >> (8 * i)) & 0xFF)) >> 8) << (8 * i);
  return out;
}

// The pushed environment texel of the bump modes, or -1 outside the map.
int32_t pushedTexel(int32_t tu, int32_t tv, int32_t eu, int32_t ev) {
  const int32_t b = (tv >> 8) * 512 + (tu >> 8);
  auto height = [&](int32_t k) { return (int32_t)screen.bumpMap[(uint32_t)k & 0x3FFFF]; };
  const int32_t c = (eu >> 8) + height(b - 1) - height(b + 1), r = (ev >> 8) + height(b - 512) - height(b + 512);
  return c >= 0 && c <= 511 && r >= 0 && r <= 511 ? r * 512 + c : -1;
}

void referenceCombinedSpan(int mode, int32_t xa, int32_t xb, int32_t za, int32_t zb, const int32_t* left,
                           const int32_t* right, uint32_t* row, uint32_t* depthRow, int32_t w) {
  const int count = mode == 8 ? 6 : (mode == 6 ? 5 : 4);
  int32_t a[6], b[6], step[6];
  std::copy(left, left + count, a);
  std::copy(right, right + count, b);
  if (xa == xb) return;
  if (xa > xb) {
    std::swap(xa, xb), std::swap(za, zb);
    for (int i = 0; i < count; ++i) std::swap(a[i], b[i]);
  }
  if (xa >= w || xb <= 0) return;
  const int32_t width = xb - xa;
  for (int i = 0; i < count; ++i) step[i] = mode == 6 ? (b[i] - a[i]) / width : roundedStep(a[i], b[i], width);
  const int32_t dz = mode == 8 ? roundedStep(za, zb, width) : (zb - za) / width;
  if (xa < 0) {
    for (int i = 0; i < count; ++i) a[i] += -xa * step[i];
    za += -xa * dz, xa = 0;
  }
  if (xb > w) xb = w;
  for (int32_t x = xa, z = za; x < xb; ++x, z += dz) {
    if (z < (int32_t)depthRow[x]) {
      auto texel = [](const uint32_t* image, int32_t u, int32_t v) {
        return image[((v >> 8) * 512 + (u >> 8)) & 0x3FFFF];
      };
      uint32_t value = 0;
      if (mode == 4) {
        const int32_t e = pushedTexel(a[0], a[1], a[2], a[3]);
        value = e < 0 ? 0u : screen.envMap[e];
      } else if (mode == 6) {
        uint32_t colour = 0;
        for (int c = 0; c < 3; ++c) colour |= (uint32_t)std::clamp(a[2 + c] >> 8, 0, 255) << (8 * c);
        value = bytesProduct(texel(screen.texture, a[0], a[1]), colour, 3);
      } else if (mode == 7) {
        value = bytesProduct(texel(screen.envMap, a[2], a[3]), texel(screen.texture, a[0], a[1]), 3) | 0xFF000000u;
      } else {
        const int32_t e = pushedTexel(a[0], a[1], a[2], a[3]);
        value = e < 0 ? 0u : bytesProduct(screen.envMap[e], texel(screen.texture, a[4], a[5]), 4);
      }
      row[x] = value;
      depthRow[x] = (uint32_t)z;
    }
    for (int i = 0; i < count; ++i) a[i] += step[i];
  }
}

// Random spans at every alignment over random stored depths, coordinates
// running out of the maps both ways, colours overshooting 0..255 and strong
// relief: the four-pixel groups of each span give exactly the pixels and
// depths of its one-pixel reference version.
TEST_F(ClassicModesTest, CombinedSpansMatchTheirReferenceVersions) {
  std::mt19937 random(57);
  fillHashed(screen.envMap, 11, 0xE0);
  fillHashed(screen.texture, 12, 0x90);
  for (int i = 0; i < 512 * 512; ++i) screen.bumpMap[i] = (uint8_t)(random() % 40 == 0 ? random() & 0xFF : 100);
  const uint32_t* slopes = currentBumpSlopes(screen.bumpMap);
  std::uniform_int_distribution<int> depths(-30000 * 256, 30000 * 256), coords(-100 * 256, 600 * 256),
      colours(-40 * 256, 300 * 256);
  for (int mode : {4, 6, 7, 8}) {
    SCOPED_TRACE(mode);
    expectSpansMatchReference(
        random, 3000, screen.depthBuffer, [&] { return (uint32_t)depths(random); },
        [&](int y, int xa, int xb, uint32_t* referenceRow, uint32_t* referenceDepth) {
          const int32_t za = depths(random), zb = depths(random);
          int32_t left[6], right[6];
          for (int i = 0; i < 6; ++i) {
            const bool colour = mode == 6 && i >= 2;
            left[i] = colour ? colours(random) : coords(random);
            right[i] = colour ? colours(random) : coords(random);
          }
          referenceCombinedSpan(mode, xa, xb, za, zb, left, right, referenceRow, referenceDepth, w);
          if (mode == 4) drawBumpSpan(y, left, right, xa, xb, za, zb, slopes, screen.envMap, 0, h);
          if (mode == 6) drawGouraudTexturedSpan(y, left, right, xa, xb, za, zb, screen.texture, 0, h);
          if (mode == 7) drawDoubleTexturedSpan(y, left, right, xa, xb, za, zb, screen.envMap, screen.texture, 0, h);
          if (mode == 8)
            drawBumpTexturedSpan(y, left, right, xa, xb, za, zb, screen.envMap, slopes, screen.texture, 0, h);
        });
    if (HasFatalFailure()) return;
  }
}

// One-pixel reference version of the float-depth span: pixel k of the clipped span has
// the depth za + k * dz.
void referenceFloatSpan(float za, float zb, int32_t xa, int32_t xb, uint32_t value, uint32_t* row, float* depthRow,
                        int32_t width) {
  if (xa == xb) return;
  if (xa > xb) std::swap(xa, xb), std::swap(za, zb);
  if (xa >= width || xb <= 0) return;
  const float dz = (zb - za) / (float)(xb - xa);
  if (xa < 0) za = za + (float)(-xa) * dz, xa = 0;
  if (xb > width) xb = width;
  for (int32_t x = xa, k = 0; x < xb; ++x, ++k) {
    const float z = za + (float)k * dz;
    if (z < depthRow[x]) row[x] = value, depthRow[x] = z;
  }
}

// Random spans at every alignment and length over random stored depths: the
// four-pixel groups write exactly the values and depths of the reference
// version, and nothing outside the row.
TEST_F(ClassicModesTest, FloatDepthGroupsOfFourMatchTheReferenceVersion) {
  std::mt19937 random(77);
  std::uniform_real_distribution<float> depths(-100.0f, 100.0f);
  float* stored = floatDepth();
  expectSpansMatchReference(
      random, 5000, stored, [&] { return depths(random); },
      [&](int y, int xa, int xb, uint32_t* referenceRow, float* referenceDepth) {
        const float za = depths(random), zb = depths(random);
        const uint32_t value = (uint32_t)random();
        referenceFloatSpan(za, zb, xa, xb, value, referenceRow, referenceDepth, w);
        drawFlatSpanFloatZ(za, zb, xa, xb, y, value, w, h, screen.frameBuffer, stored);
      });
  // Rows outside 0 .. H - 1 are dropped.
  clear(farDepthFloatBits);
  drawFlatSpanFloatZ(1, 1, 0, 50, -1, 7, w, h, screen.frameBuffer, stored);
  drawFlatSpanFloatZ(1, 1, 0, 50, h, 7, w, h, screen.frameBuffer, stored);
  EXPECT_TRUE(written(farDepthFloatBits).empty());
}

// Drawn band by band, the float-depth fill gives the picture and depths of
// the whole-target call: edges reach a band's first row by single float
// steps, as row-by-row stepping does. Random triangles, many reaching above
// the target or across the band edges, some long and thin; bands of one
// row, of a few rows, and the two halves.
TEST_F(ClassicModesTest, FloatDepthBandsDrawWhatTheWholeTargetDraws) {
  std::mt19937 random(31);
  std::uniform_int_distribution<int> xs(-300, w + 300), ys(-400, h + 200);
  std::uniform_real_distribution<float> depths(-50.0f, 50.0f);
  struct Triangle {
    ScreenPoint p[3];
    float z[3];
    uint32_t value;
  };
  std::vector<Triangle> triangles(300);
  for (Triangle& t : triangles) {
    for (int i = 0; i < 3; ++i) {
      t.p[i] = makeScreenPoint(xs(random), ys(random));
      t.z[i] = depths(random);
    }
    t.value = (uint32_t)random();
  }
  float* d = floatDepth();
  auto draw = [&](int32_t yStart, int32_t yEnd) {
    for (const Triangle& t : triangles)
      drawFlatTriangleFloatZ(t.p[0], t.p[1], t.p[2], t.z[0], t.z[1], t.z[2], t.value, w, h, screen.frameBuffer, d,
                             yStart, yEnd);
  };
  clear(farDepthFloatBits);
  for (const Triangle& t : triangles)
    drawFlatTriangleFloatZ(t.p[0], t.p[1], t.p[2], t.z[0], t.z[1], t.z[2], t.value, w, h, screen.frameBuffer, d);
  const std::vector<uint32_t> wholePicture(screen.frameBuffer, screen.frameBuffer + (size_t)w * h);
  const std::vector<uint32_t> wholeDepth = depth();
  ASSERT_GT(written(farDepthFloatBits).size(), (size_t)w * h / 4);
  for (int32_t rows : {1, 7, 64, h / 2}) {
    SCOPED_TRACE(rows);
    clear(farDepthFloatBits);
    for (int32_t y = 0; y < h; y += rows) draw(y, std::min(y + rows, h));
    EXPECT_TRUE(std::equal(wholePicture.begin(), wholePicture.end(), screen.frameBuffer));
    EXPECT_TRUE(depth() == wholeDepth);
  }
}

// Two crossing triangles with sloped float depths: the nearer one wins in
// either drawing order; a coplanar copy at exactly equal depths never takes
// a pixel from the one drawn first.
TEST_F(ClassicModesTest, FloatDepthKeepsTheNearerAndAtEqualDepthTheFirst) {
  const ScreenPoint a[3] = {makeScreenPoint(100, 100), makeScreenPoint(400, 120), makeScreenPoint(150, 380)};
  const ScreenPoint b[3] = {makeScreenPoint(380, 90), makeScreenPoint(420, 360), makeScreenPoint(90, 300)};
  const float za[3] = {-2.25f, 1.5f, 3.125f}, zb[3] = {2.5f, -1.75f, 0.5f};
  float* d = floatDepth();
  auto drawA = [&](uint32_t value) {
    drawFlatTriangleFloatZ(a[0], a[1], a[2], za[0], za[1], za[2], value, w, h, screen.frameBuffer, d);
  };
  auto drawB = [&] { drawFlatTriangleFloatZ(b[0], b[1], b[2], zb[0], zb[1], zb[2], 0xB, w, h, screen.frameBuffer, d); };
  clear(farDepthFloatBits);
  drawA(0xA);
  const std::vector<uint32_t> depthA = depth();
  clear(farDepthFloatBits);
  drawB();
  const std::vector<uint32_t> depthB = depth();
  clear(farDepthFloatBits);
  drawA(0xA);
  drawB();
  const std::vector<uint32_t> aThenB = frame();
  clear(farDepthFloatBits);
  drawB();
  drawA(0xA);
  const std::vector<uint32_t> bThenA = frame();
  size_t aWins = 0, bWins = 0;
  for (size_t p = 0; p < depthA.size(); ++p) {
    if (depthA[p] == farDepthFloatBits || depthB[p] == farDepthFloatBits) continue;
    float da, db;
    std::memcpy(&da, &depthA[p], 4);
    std::memcpy(&db, &depthB[p], 4);
    ASSERT_EQ(aThenB[p], db < da ? 0xBu : 0xAu) << p;
    ASSERT_EQ(bThenA[p], da < db ? 0xAu : 0xBu) << p;
    aWins += da < db;
    bWins += db < da;
  }
  EXPECT_GT(aWins, 1000u);
  EXPECT_GT(bWins, 1000u);
  // The same triangle again with another value: every pixel keeps the first.
  clear(farDepthFloatBits);
  drawA(0x1);
  const std::vector<uint32_t> once = frame();
  drawA(0x2);
  EXPECT_EQ(frame(), once);
}

// Reference version of the float-depth triangle: corners sorted by y
// (stably), both edges stepped row by row from their first corners (one
// float addition a row), every row from the top corner's down, drawn by the
// reference span where it lies in the image.
void referenceFloatTriangle(const ScreenPoint p[3], const float z[3], uint32_t value, uint32_t* frame, float* depth,
                            int32_t width, int32_t height) {
  int order[3] = {0, 1, 2};
  std::stable_sort(order, order + 3, [&](int a, int b) { return screenY(p[a]) < screenY(p[b]); });
  struct Edge {
    int32_t x, xStep;
    float z, zStep;
  };
  auto edge = [&](int from, int to) {
    const int32_t dy = screenY(p[to]) - screenY(p[from]);
    Edge e{screenX(p[from]) * 256, 0, z[from], 0.0f};
    if (dy != 0) {
      e.xStep = (screenX(p[to]) - screenX(p[from])) * 256 / dy;
      e.zStep = (float)(((long double)z[to] - (long double)z[from]) / (long double)dy);
    }
    return e;
  };
  Edge l = edge(order[0], order[2]), s = edge(order[0], order[1]);
  for (int32_t y = screenY(p[order[0]]); y < screenY(p[order[2]]); ++y) {
    if (y == screenY(p[order[1]])) s = edge(order[1], order[2]);
    if (y >= 0 && y < height)
      referenceFloatSpan(l.z, s.z, l.x >> 8, s.x >> 8, value, frame + (size_t)y * width, depth + (size_t)y * width,
                         width);
    l.x += l.xStep, l.z += l.zStep;
    s.x += s.xStep, s.z += s.zStep;
  }
}

// Triangles entering the image from above, whose edges have stepped their
// float depths over many rows before the first drawn one: every value and
// depth is that of the row-by-row reference version, bit for bit (float sums
// taken in another grouping, such as z + k * step, differ in the last bits).
TEST_F(ClassicModesTest, FloatDepthTrianglesFromAboveMatchTheReferenceVersion) {
  struct Case {
    int x[3], y[3];
    float z[3];
  };
  const Case cases[] = {
      {{40, 600, 300}, {-700, -300, 400}, {0.1f, 7.3f, -3.7f}},       // middle corner above the image
      {{500, 30, 900}, {-900, 200, 650}, {12.9f, -0.3f, 5.55f}},      // middle corner inside it
      {{700, 10, 200}, {-450, -20, h + 300}, {-1.1f, 3.3f, 9.7f}},    // bottom corner below it
      {{100, 800, 350}, {-333, -333, 250}, {2.2f, 2.2f, -7.9f}},      // flat top edge above the image
  };
  std::vector<uint32_t> referenceFrame((size_t)w * h);
  std::vector<float> referenceDepth((size_t)w * h);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y[0]);
    const ScreenPoint p[3] = {makeScreenPoint(c.x[0], c.y[0]), makeScreenPoint(c.x[1], c.y[1]),
                              makeScreenPoint(c.x[2], c.y[2])};
    clear(farDepthFloatBits);
    std::fill(referenceFrame.begin(), referenceFrame.end(), 0u);
    std::fill(referenceDepth.begin(), referenceDepth.end(), farFloat());
    referenceFloatTriangle(p, c.z, 0x5A, referenceFrame.data(), referenceDepth.data(), w, h);
    drawFlatTriangleFloatZ(p[0], p[1], p[2], c.z[0], c.z[1], c.z[2], 0x5A, w, h, screen.frameBuffer, floatDepth());
    EXPECT_GT(std::count(referenceFrame.begin(), referenceFrame.end(), 0x5Au), 10000);
    ASSERT_EQ(frame(), referenceFrame);
    ASSERT_EQ(std::memcmp(floatDepth(), referenceDepth.data(), referenceDepth.size() * sizeof(float)), 0);
  }
}

// Depths at or beyond the clear value 60000.1 never pass; nearer ones do.
// The triangle is drawn into an image of its own size, which clips it.
TEST_F(ClassicModesTest, FloatDepthBeyondTheClearValueNeverPasses) {
  struct Case {
    float z;
    bool drawn;
  };
  const Case cases[] = {{60000.0f, true}, {farFloat(), false}, {60000.2f, false}, {1.0e9f, false}, {-5.0f, true}};
  const int32_t imageW = 37, imageH = 23;
  std::vector<uint32_t> image((size_t)imageW * imageH + 8, 0);
  std::vector<float> zImage((size_t)imageW * imageH + 8, farFloat());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    std::fill(image.begin(), image.end(), 0u);
    std::fill(zImage.begin(), zImage.end(), farFloat());
    drawFlatTriangleFloatZ(makeScreenPoint(-20, -5), makeScreenPoint(60, 2), makeScreenPoint(10, 40), c.z, c.z, c.z,
                           0x00ABCDEFu, imageW, imageH, image.data(), zImage.data());
    size_t count = 0;
    for (size_t i = 0; i < (size_t)imageW * imageH; ++i) count += image[i] == 0x00ABCDEFu;
    EXPECT_EQ(count > 0, c.drawn);
    for (size_t i = (size_t)imageW * imageH; i < image.size(); ++i) EXPECT_EQ(image[i], 0u);  // nothing past the end
    if (c.drawn) {
      EXPECT_EQ(image[0], 0x00ABCDEFu);
      EXPECT_EQ(zImage[0], c.z);
    }
  }
}

// The dispatcher: one face reaching above and below both bands, every
// vertex with the same normal and texture coordinates, so each mode fills it
// with one value: mode 4 the environment texel of the normal (the height
// field is constant), mode 6 the texel lit by the normal's shade colour,
// mode 7 and 8 the product of the environment and texture texels, mode 10
// the shade colour with the top byte 0xFF. Every mode covers the whole face
// (mode 10 in its one call), the pixels the textured rasterizer covers.
TEST_F(ClassicModesTest, DispatcherDrawsEachModeOverTheWholeFace) {
  fillHashed(screen.envMap, 3, 0xFF);
  fillHashed(screen.texture, 4, 0xC0);
  fillHashed(screen.shadeMap, 6, 0x00);
  std::fill(screen.bumpMap, screen.bumpMap + 512 * 512, 128);
  const ScreenPoint corner[3] = {makeScreenPoint(200, -80), makeScreenPoint(700, -20), makeScreenPoint(400, h + 60)};
  installTestMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
  const Vec3 n{0.25f, -0.375f, -0.89f};
  const uint32_t texCoords = packUV(600, 700);  // beyond the image: wraps
  for (int i = 0; i < 3; ++i) {
    meshStore.viewVertexPositions[i] = {(float)screenX(corner[i]), (float)screenY(corner[i]), 10.0f};
    meshStore.viewVertexNormals[i] = n;
    meshStore.vertexTexCoords[i] = texCoords;
  }
  meshStore.viewFaceNormals[0] = {0.0f, 0.0f, -1.0f};
  const uint32_t env = screen.envMap[159 * 512 + 319];  // u = 0.25 * 255 + 255, v = -0.375 * 255 + 255
  const uint32_t tex = screen.texture[(700 * 512 + 600) & 0x3FFFF];
  const uint32_t shade = screen.shadeMap[159 * 512 + 319];
  struct Case {
    int mode;
    uint32_t value;
  };
  const Case expected[] = {{4, env},
                           {6, bytesProduct(tex, shade, 3)},
                           {7, bytesProduct(env, tex, 3) | 0xFF000000u},
                           {8, bytesProduct(env, tex, 4)},
                           {10, shade | 0xFF000000u}};
  clear();
  drawTexturedTriangle({corner[0], 10, 0}, {corner[1], 10, 0}, {corner[2], 10, 0}, screen.texture, 0, h);
  const std::set<size_t> face = written();
  ASSERT_GT(face.size(), 50000u);
  for (const Case& c : expected) {
    SCOPED_TRACE(c.mode);
    button(buttonDrawModel).currentOption = (uint8_t)c.mode;
    const uint32_t depthClear = c.mode == 10 ? farDepthFloatBits : farDepthFixed;
    clear(depthClear);
    const StageFrame frame;
    rasterizeRegion(frame.input, 0);
    rasterizeRegion(frame.input, 1);
    EXPECT_EQ(written(depthClear), face);
    for (size_t p : face) ASSERT_EQ(screen.frameBuffer[p], c.value) << p;
  }
}

}  // namespace
