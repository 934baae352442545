// The integer-depth rasterizers (flat, Gouraud, textured), their span
// fillers, the band split of the dispatcher, the vertex corners, culling,
// texel rejection, the mode-0 corner colours and the ground shadow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "render/frame_stages.h"
#include "render/lights.h"
#include "render/raster_dispatch.h"
#include "render/rasterizers.h"
#include "render/render_settings.h"
#include "render/transform.h"
#include "render/vertex_corners.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/settings.h"
#include "tests/random_span_check.h"
#include "tests/test_support.h"

namespace {

alignas(16) uint32_t testImage[512 * 512];

// One triangle of uniform colour and per-corner depth words through each of
// the three rasterizers.
struct Rasterizer {
  const char* name;
  int32_t depthScale;  // fraction bits of the stored depth
  void (*draw)(ScreenPoint a, ScreenPoint b, ScreenPoint c, int16_t za, int16_t zb, int16_t zc, uint32_t colour,
               int32_t yStart, int32_t yEnd);
};

void drawFlat(ScreenPoint a, ScreenPoint b, ScreenPoint c, int16_t za, int16_t zb, int16_t zc, uint32_t colour,
              int32_t yStart, int32_t yEnd) {
  drawFlatTriangle(a, b, c, za, zb, zc, colour, yStart, yEnd);
}

void drawGouraud(ScreenPoint a, ScreenPoint b, ScreenPoint c, int16_t za, int16_t zb, int16_t zc, uint32_t colour,
                 int32_t yStart, int32_t yEnd) {
  auto corner = [&](ScreenPoint p, int16_t z) {
    return GouraudCorner{p, z, (uint16_t)(colour & 0xFF), (uint16_t)((colour >> 8) & 0xFF),
                         (uint16_t)((colour >> 16) & 0xFF)};
  };
  drawGouraudTriangle(corner(a, za), corner(b, zb), corner(c, zc), yStart, yEnd);
}

// Every corner at texel (7, 9), which holds the colour.
void drawTextured(ScreenPoint a, ScreenPoint b, ScreenPoint c, int16_t za, int16_t zb, int16_t zc, uint32_t colour,
                  int32_t yStart, int32_t yEnd) {
  testImage[9 * 512 + 7] = colour;
  const uint32_t uv = (9u << 16) | 7u;
  drawTexturedTriangle({a, za, uv}, {b, zb, uv}, {c, zc, uv}, testImage, yStart, yEnd);
}

const Rasterizer rasterizers[] = {
    {"flat", 1024, drawFlat}, {"gouraud", 256, drawGouraud}, {"textured", 256, drawTextured}};

class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpTestScreen(1366, 768);
    w = screen.viewWidth;
    h = screen.viewHeight;
    clear();
  }
  void clear() {
    fillWords(screen.frameBuffer, (size_t)w * h, 0);
    fillWords(screen.depthBuffer, (size_t)w * h, farDepthFixed);
  }
  std::vector<uint32_t> frame() const { return std::vector<uint32_t>(screen.frameBuffer, screen.frameBuffer + (size_t)w * h); }
  std::vector<uint32_t> depth() const { return std::vector<uint32_t>(screen.depthBuffer, screen.depthBuffer + (size_t)w * h); }
  std::set<size_t> covered() const {
    std::set<size_t> s;
    for (size_t i = 0; i < (size_t)w * h; ++i)
      if (screen.frameBuffer[i] != 0) s.insert(i);
    return s;
  }
  uint32_t& pixel(int x, int y) { return screen.frameBuffer[(size_t)y * w + x]; }
  uint32_t& depthAt(int x, int y) { return screen.depthBuffer[(size_t)y * w + x]; }
  int w = 0, h = 0;
};

// A row's covered pixels as [first, last], or (-1, -1) when none.
std::pair<int, int> rowExtent(const std::set<size_t>& s, int w, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < w; ++x)
    if (s.count((size_t)y * w + x)) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

TEST_F(RasterTest, ExampleTriangleCoversRowsTopToBottomMinusOne) {
  for (const Rasterizer& r : rasterizers) {
    SCOPED_TRACE(r.name);
    clear();
    r.draw(makeScreenPoint(10, 10), makeScreenPoint(20, 10), makeScreenPoint(10, 20), 100, 100, 100, 0xFF00FF, 0, h);
    std::set<size_t> s = covered();
    for (int y = 0; y < h; ++y) {
      auto [first, last] = rowExtent(s, w, y);
      if (y < 10 || y > 19) {
        EXPECT_EQ(first, -1) << "row " << y;
        continue;
      }
      EXPECT_EQ(first, 10) << "row " << y;
      EXPECT_EQ(last, 19 - (y - 10)) << "row " << y;
      for (int x = first; x <= last; ++x) EXPECT_EQ(depthAt(x, y), (uint32_t)(100 * r.depthScale));
    }
    EXPECT_EQ(rowExtent(s, w, 10), std::make_pair(10, 19));
    EXPECT_EQ(rowExtent(s, w, 19), std::make_pair(10, 10));
  }
}

TEST_F(RasterTest, CollinearOrFlatTrianglesDrawNothing) {
  for (const Rasterizer& r : rasterizers) {
    SCOPED_TRACE(r.name);
    clear();
    r.draw(makeScreenPoint(10, 30), makeScreenPoint(200, 30), makeScreenPoint(90, 30), 5, 5, 5, 0xFFFFFF, 0, h);
    r.draw(makeScreenPoint(10, 40), makeScreenPoint(10, 90), makeScreenPoint(10, 60), 5, 5, 5, 0xFFFFFF, 0, h);
    EXPECT_TRUE(covered().empty());
  }
}

// Spans of the three fillers cut at the left and right edges of the
// viewport. Depths chosen so that every filler's step is exactly 300.
TEST_F(RasterTest, SpansClipAtBothViewportEdges) {
  struct Filler {
    const char* name;
    void (*span)(int32_t xa, int32_t xb, int32_t y, int32_t za, int32_t zb);
  };
  const Filler fillers[] = {
      {"flat", [](int32_t xa, int32_t xb, int32_t y, int32_t za, int32_t zb) {
         drawFlatSpan(za, zb, xa, xb, y, 0x00ABCDEF, 0, screen.viewHeight);
       }},
      {"gouraud", [](int32_t xa, int32_t xb, int32_t y, int32_t za, int32_t zb) {
         drawGouraudSpan(za, zb, y, xa, 10, 20, 30, xb, 10, 20, 30, 0, screen.viewHeight);
       }},
      {"textured", [](int32_t xa, int32_t xb, int32_t y, int32_t za, int32_t zb) {
         testImage[0] = 0x00ABCDEF;
         drawTexturedSpan(xa, xb, y, testImage, 0, 0, 0, 0, zb, za, 0, screen.viewHeight);
       }},
  };
  for (const Filler& f : fillers) {
    SCOPED_TRACE(f.name);
    clear();
    const int32_t za = 1000 * 256;
    // x -5 .. 3: pixels 0, 1, 2, the first with the depth of five steps.
    f.span(-5, 3, 50, za, za + 8 * 300);
    EXPECT_EQ(depthAt(0, 50), (uint32_t)(za + 5 * 300));
    EXPECT_EQ(depthAt(2, 50), (uint32_t)(za + 7 * 300));
    EXPECT_EQ(depthAt(3, 50), farDepthFixed);
    EXPECT_EQ(pixel(w - 1, 49), 0u);  // nothing wraps back into the row above
    // Reversed ends, reaching past the right edge: stops at column w - 1.
    f.span(w + 12, w - 4, 60, za + 16 * 300, za);
    for (int x = w - 4; x < w; ++x) EXPECT_NE(pixel(x, 60), 0u) << x;
    EXPECT_EQ(pixel(w - 5, 60), 0u);
    EXPECT_EQ(pixel(0, 61), 0u);
    // Entirely outside: nothing.
    f.span(-20, 0, 70, za, za);
    f.span(w, w + 30, 70, za, za);
    std::set<size_t> s = covered();
    EXPECT_EQ(s.size(), 3u + 4u);
  }
}

// Two crossing triangles with sloped depths: each pixel shows the nearer
// one in either drawing order; at equal depth the first drawn stays.
TEST_F(RasterTest, DepthTestKeepsTheNearerFragmentInEitherOrder) {
  const ScreenPoint a[3] = {makeScreenPoint(100, 100), makeScreenPoint(400, 120), makeScreenPoint(150, 380)};
  const ScreenPoint b[3] = {makeScreenPoint(380, 90), makeScreenPoint(420, 360), makeScreenPoint(90, 300)};
  const int16_t za[3] = {-200, 100, 300}, zb[3] = {250, -150, 50};
  for (const Rasterizer& r : rasterizers) {
    SCOPED_TRACE(r.name);
    clear();
    r.draw(a[0], a[1], a[2], za[0], za[1], za[2], 0xA, 0, h);
    std::vector<uint32_t> depthA = depth();
    clear();
    r.draw(b[0], b[1], b[2], zb[0], zb[1], zb[2], 0xB, 0, h);
    std::vector<uint32_t> depthB = depth();
    clear();
    r.draw(a[0], a[1], a[2], za[0], za[1], za[2], 0xA, 0, h);
    r.draw(b[0], b[1], b[2], zb[0], zb[1], zb[2], 0xB, 0, h);
    std::vector<uint32_t> aThenB = frame();
    clear();
    r.draw(b[0], b[1], b[2], zb[0], zb[1], zb[2], 0xB, 0, h);
    r.draw(a[0], a[1], a[2], za[0], za[1], za[2], 0xA, 0, h);
    std::vector<uint32_t> bThenA = frame();
    size_t both = 0, aWins = 0, bWins = 0;
    for (size_t p = 0; p < depthA.size(); ++p) {
      const bool inA = depthA[p] != farDepthFixed, inB = depthB[p] != farDepthFixed;
      if (!inA || !inB) continue;
      ++both;
      const int32_t da = (int32_t)depthA[p], db = (int32_t)depthB[p];
      ASSERT_EQ(aThenB[p], db < da ? 0xBu : 0xAu) << p;
      ASSERT_EQ(bThenA[p], da < db ? 0xAu : 0xBu) << p;
      aWins += da < db;
      bWins += db < da;
    }
    EXPECT_GT(aWins, 1000u);
    EXPECT_GT(bWins, 1000u);
    EXPECT_GT(both, 0u);
  }
}

// The dispatcher's split into two row bands: random triangles, including
// tall ones with no corner in a band and ones far off-screen, draw the same
// pixels in two bands as in one band over all rows.
TEST_F(RasterTest, TwoBandsDrawTheSamePixelsAsOneBand) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> xs(-300, w + 300), ys(-400, h + 400), zs(-500, 500);
  for (const Rasterizer& r : rasterizers) {
    SCOPED_TRACE(r.name);
    for (int trial = 0; trial < 80; ++trial) {
      ScreenPoint p[3];
      int16_t z[3];
      for (int i = 0; i < 3; ++i) {
        p[i] = makeScreenPoint(xs(random), ys(random));
        z[i] = (int16_t)zs(random);
      }
      if (trial == 0) {  // corners above and below both bands
        p[0] = makeScreenPoint(200, -100);
        p[1] = makeScreenPoint(600, -50);
        p[2] = makeScreenPoint(400, h + 100);
      }
      if (trial == 1) {  // one corner on the middle row, two below the picture
        p[0] = makeScreenPoint(300, h / 2);
        p[1] = makeScreenPoint(100, h + 40);
        p[2] = makeScreenPoint(700, h + 90);
      }
      clear();
      r.draw(p[0], p[1], p[2], z[0], z[1], z[2], 0x77, 0, h);
      std::vector<uint32_t> one = frame(), oneDepth = depth();
      clear();
      r.draw(p[0], p[1], p[2], z[0], z[1], z[2], 0x77, 0, h / 2);
      r.draw(p[0], p[1], p[2], z[0], z[1], z[2], 0x77, h / 2, h);
      ASSERT_EQ(frame(), one) << "trial " << trial;
      ASSERT_EQ(depth(), oneDepth) << "trial " << trial;
      if (trial < 2) {
        EXPECT_FALSE(covered().empty());
      }
    }
  }
}

// A band fills only its own rows, even when the triangle reaches beyond.
TEST_F(RasterTest, BandFillsOnlyItsOwnRows) {
  for (const Rasterizer& r : rasterizers) {
    SCOPED_TRACE(r.name);
    clear();
    r.draw(makeScreenPoint(50, 10), makeScreenPoint(500, 200), makeScreenPoint(100, 600), 0, 0, 0, 0x99, 100, 300);
    std::set<size_t> s = covered();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(*s.begin() / w, 100u);
    EXPECT_EQ(*s.rbegin() / w, 299u);
  }
}

// Reference version of the flat span on one row: pixel by pixel, depth
// za + k * dz.
void referenceFlatSpan(int32_t za, int32_t zb, int32_t xa, int32_t xb, uint32_t colour, uint32_t* frameRow,
                       uint32_t* depthRow, int32_t w) {
  if (xa == xb) return;
  if (xa > xb) std::swap(xa, xb), std::swap(za, zb);
  if (xa >= w || xb <= 0) return;
  const int32_t dz = (zb - za) / (xb - xa);
  if (xa < 0) za += -xa * dz, xa = 0;
  if (xb > w) xb = w;
  int32_t z = za;
  for (int32_t x = xa; x < xb; ++x, z += dz)
    if (z < (int32_t)depthRow[x]) frameRow[x] = colour, depthRow[x] = (uint32_t)z;
}

// Random spans at every alignment over random stored depths: the grouped
// filler writes exactly the pixels and depths of the reference version.
TEST_F(RasterTest, FourPixelGroupsFillAsOnePixelAtATime) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> depths(-20000 * 1024, 20000 * 1024);
  expectSpansMatchReference(
      random, 5000, screen.depthBuffer, [&] { return (uint32_t)depths(random); },
      [&](int y, int xa, int xb, uint32_t* referenceRow, uint32_t* referenceDepth) {
        const int32_t za = depths(random), zb = depths(random);
        const uint32_t colour = (uint32_t)random();
        referenceFlatSpan(za, zb, xa, xb, colour, referenceRow, referenceDepth, w);
        drawFlatSpan(za, zb, xa, xb, y, colour, 0, h);
      });
}

// Reference version of the Gouraud span on one row, pixel by pixel.
void referenceGouraudSpan(int32_t za, int32_t zb, int32_t xa, const int32_t* colourA, int32_t xb,
                          const int32_t* colourB, uint32_t* frameRow, uint32_t* depthRow, int32_t w) {
  int32_t ca[3] = {colourA[0], colourA[1], colourA[2]}, cb[3] = {colourB[0], colourB[1], colourB[2]};
  if (xa == xb) return;
  if (xa > xb) {
    std::swap(xa, xb), std::swap(za, zb);
    for (int i = 0; i < 3; ++i) std::swap(ca[i], cb[i]);
  }
  if (xa >= w || xb <= 0) return;
  // 32-bit products, wrapping as the machine's do.
  const int32_t r = 32768 / (xb - xa), dz = (int32_t)((int64_t)(zb - za) * r) >> 15;
  int32_t dc[3], acc[3];
  for (int i = 0; i < 3; ++i) dc[i] = (int32_t)((int64_t)(cb[i] - ca[i]) * r) >> 7;
  if (xa <= 0) {
    for (int i = 0; i < 3; ++i) ca[i] = (int16_t)(ca[i] + ((-xa * dc[i]) >> 8));
    za += -xa * dz, xa = 0;
  }
  if (xb >= w) xb = w;
  for (int i = 0; i < 3; ++i) acc[i] = ca[i] * 256;
  for (int32_t x = xa, z = za; x < xb; ++x) {
    if (z < (int32_t)depthRow[x]) {
      depthRow[x] = (uint32_t)z;
      uint32_t pixel = 0;
      for (int i = 0; i < 3; ++i) pixel |= (uint32_t)std::clamp(acc[i] >> 8, 0, 255) << (8 * i);
      frameRow[x] = pixel;
    }
    z += dz;
    for (int i = 0; i < 3; ++i) acc[i] += dc[i];
  }
}

// Colours that overshoot both ways (ends outside 0..255 as a clipped edge can
// deliver them), random depths: the grouped filler matches the reference version.
TEST_F(RasterTest, GouraudFourPixelGroupsFillAsOnePixelAtATime) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> depths(-30000 * 256, 30000 * 256), colours(-40, 300);
  expectSpansMatchReference(
      random, 5000, screen.depthBuffer, [&] { return (uint32_t)depths(random); },
      [&](int y, int xa, int xb, uint32_t* referenceRow, uint32_t* referenceDepth) {
        const int32_t za = depths(random) / 64, zb = depths(random) / 64;
        const int32_t ca[3] = {colours(random), colours(random), colours(random)};
        const int32_t cb[3] = {colours(random), colours(random), colours(random)};
        referenceGouraudSpan(za, zb, xa, ca, xb, cb, referenceRow, referenceDepth, w);
        drawGouraudSpan(za, zb, y, xa, ca[0], ca[1], ca[2], xb, cb[0], cb[1], cb[2], 0, h);
      });
}

// Reference version of the textured span on one row, pixel by pixel.
void referenceTexturedSpan(int32_t xa, int32_t xb, const uint32_t* image, int32_t ua, int32_t va, int32_t ub,
                           int32_t vb, int32_t zb, int32_t za, uint32_t* frameRow, uint32_t* depthRow, int32_t w) {
  if (xa == xb) return;
  if (xa > xb) std::swap(xa, xb), std::swap(ua, ub), std::swap(va, vb), std::swap(za, zb);
  if (xa >= w || xb <= 0) return;
  const int32_t du = (ub - ua) / (xb - xa), dv = (vb - va) / (xb - xa), dz = (zb - za) / (xb - xa);
  if (xa <= 0) za += -xa * dz, va += -xa * dv, ua += -xa * du, xa = 0;
  if (xb >= w) xb = w;
  for (int32_t x = xa, u = ua, v = va, z = za; x < xb; ++x, u += du, v += dv, z += dz)
    if (z < (int32_t)depthRow[x]) {
      frameRow[x] = image[((v >> 8) * 512 + (u >> 8)) & 0x3FFFF];
      depthRow[x] = (uint32_t)z;
    }
}

// Texel coordinates running out of the image both ways (the mask keeps the
// lookups inside), random depths: the grouped filler matches the reference version.
TEST_F(RasterTest, TexturedFourPixelGroupsFillAsOnePixelAtATime) {
  for (int i = 0; i < 512 * 512; ++i) testImage[i] = (uint32_t)i * 2654435761u;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> depths(-30000 * 256, 30000 * 256), texels(-600 * 256, 1100 * 256);
  expectSpansMatchReference(
      random, 5000, screen.depthBuffer, [&] { return (uint32_t)depths(random); },
      [&](int y, int xa, int xb, uint32_t* referenceRow, uint32_t* referenceDepth) {
        const int32_t za = depths(random), zb = depths(random);
        const int32_t ua = texels(random), va = texels(random), ub = texels(random), vb = texels(random);
        referenceTexturedSpan(xa, xb, testImage, ua, va, ub, vb, zb, za, referenceRow, referenceDepth, w);
        drawTexturedSpan(xa, xb, y, testImage, ua, va, ub, vb, zb, za, 0, h);
      });
  std::fill(testImage, testImage + 512 * 512, 0u);
}

// Gouraud colours stay between the end colours (one unit of truncation
// aside) and never wrap: a channel falling to 0 is written as 0, not 255.
TEST_F(RasterTest, GouraudSpanColoursStayBetweenTheEndColours) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> colours(0, 255), xs(-60, 200), lengths(1, 500);
  for (int trial = 0; trial < 500; ++trial) {
    clear();
    int ca[3], cb[3];
    for (int i = 0; i < 3; ++i) ca[i] = colours(random), cb[i] = colours(random);
    if (trial % 4 == 0) cb[0] = cb[1] = cb[2] = 0;
    const int xa = xs(random), xb = xa + lengths(random);
    drawGouraudSpan(0, 0, 20, xa, ca[0], ca[1], ca[2], xb, cb[0], cb[1], cb[2], 0, h);
    for (int c = 0; c < 3; ++c) {
      // Truncated steps may undershoot by one unit per 256 pixels, the left
      // clip's whole-number start by one more.
      const int lo = std::max(0, std::min(ca[c], cb[c]) - 2 - (xb - xa) / 256), hi = std::max(ca[c], cb[c]);
      int previous = -1;
      for (int x = std::max(xa, 0); x < std::min(xb, w); ++x) {
        const int value = (int)((pixel(x, 20) >> (8 * c)) & 0xFF);
        ASSERT_GE(value, lo) << trial;
        ASSERT_LE(value, hi) << trial;
        if (previous >= 0) {
          ASSERT_TRUE(cb[c] >= ca[c] ? value >= previous : value <= previous) << trial;
        }
        previous = value;
      }
    }
  }
  // Falling from 1 to 0 over 100 pixels the truncated step overshoots below
  // 0: those pixels are written as 0, not as a wrapped bright value.
  clear();
  drawGouraudSpan(0, 0, 30, 0, 1, 1, 1, 100, 0, 0, 0, 0, h);
  EXPECT_EQ(pixel(0, 30), 0x00010101u);
  EXPECT_EQ(pixel(99, 30), 0u);
  for (int x = 0; x < 100; ++x) EXPECT_LE(pixel(x, 30), 0x00010101u) << x;
}

TEST_F(RasterTest, TexturedTriangleWithEqualCoordinatesShowsOneTexel) {
  for (int i = 0; i < 512 * 512; ++i) testImage[i] = (uint32_t)i;
  const uint32_t uv = (300u << 16) | 123u;
  drawTexturedTriangle({makeScreenPoint(5, 5), 0, uv}, {makeScreenPoint(300, 40), 0, uv},
                       {makeScreenPoint(60, 200), 0, uv}, testImage, 0, h);
  std::set<size_t> s = covered();
  ASSERT_GT(s.size(), 1000u);
  for (size_t p : s) ASSERT_EQ(screen.frameBuffer[p], 300u * 512u + 123u);
  std::fill(testImage, testImage + 512 * 512, 0u);
}

// Runs the dispatcher like the frame driver for modes 0-8: two bands.
void rasterizeBothBands() {
  const StageFrame frame;
  rasterizeRegion(frame.input, 0);
  rasterizeRegion(frame.input, 1);
}

// One face in screen coordinates, with view normals facing the viewer.
void installOneFace(ScreenPoint a, ScreenPoint b, ScreenPoint c) {
  installTestMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
  const ScreenPoint p[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    meshStore.viewVertexPositions[i] = {(float)screenX(p[i]), (float)screenY(p[i]), 10.0f};
    meshStore.viewVertexNormals[i] = {0.0f, 0.0f, -1.0f};
    meshStore.vertexTexCoords[i] = (50u << 16) | 60u;
  }
  meshStore.viewFaceNormals[0] = {0.0f, 0.0f, -1.0f};
}

void setMode(int mode) { button(buttonDrawModel).currentOption = (uint8_t)mode; }

// Runs of corners and of line ends are converted four vertices at a time;
// every vertex must get the bytes of the one-vertex conversion: rounding ties, the ends of the 16-bit
// range and past them, depths that wrap, not-a-number and infinities, in
// every lane, and the vertices past the last full group.
TEST_F(RasterTest, VertexCornersFourAtATimeMatchOneAtATime) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float values[] = {0.0f,     -0.0f,    0.5f,     1.5f,     2.5f,     -0.5f,    -1.5f,    743.49f,
                          32766.5f, 32767.0f, 32767.5f, 32768.0f, -32768.0f, -32768.5f, -32769.0f, 65535.5f,
                          70000.0f, -70000.f, 1e20f,    -1e20f,   3e9f,     nan,      inf,      -inf};
  std::mt19937 random(5);
  std::uniform_int_distribution<size_t> pick(0, sizeof values / sizeof values[0] - 1);
  std::uniform_real_distribution<float> plain(-2000.0f, 2000.0f);
  for (int32_t count : {0, 1, 3, 4, 5, 8, 403}) {
    SCOPED_TRACE(testing::Message() << count << " vertices");
    std::vector<Vec3> positions((size_t)count);
    for (Vec3& p : positions) {
      float* c = &p.x;
      for (int i = 0; i < 3; ++i) c[i] = random() % 3 ? values[pick(random)] : plain(random);
    }
    std::vector<VertexCorner> run((size_t)count + 1);
    std::vector<LineEnd> ends((size_t)count + 1);
    std::memset(run.data(), 0xA5, run.size() * sizeof(VertexCorner));
    std::memset(ends.data(), 0xA5, ends.size() * sizeof(LineEnd));
    convertVertexCorners(positions.data(), run.data(), count);
    convertLineEnds(positions.data(), ends.data(), count);
    for (int32_t v = 0; v < count; ++v) {
      const Vec3& p = positions[(size_t)v];
      const VertexCorner one = vertexCornerOf(p);
      const LineEnd end = lineEndOf(p);
      EXPECT_EQ(std::memcmp(&one, &run[(size_t)v], sizeof one), 0) << "vertex " << v << ": " << p.x << " " << p.y << " " << p.z;
      EXPECT_EQ(std::memcmp(&end, &ends[(size_t)v], sizeof end), 0) << "line end " << v << ": " << p.x << " " << p.y << " " << p.z;
    }
    const uint8_t* past = reinterpret_cast<const uint8_t*>(&run[(size_t)count]);
    EXPECT_TRUE(std::all_of(past, past + sizeof(VertexCorner), [](uint8_t b) { return b == 0xA5; }));
    past = reinterpret_cast<const uint8_t*>(&ends[(size_t)count]);
    EXPECT_TRUE(std::all_of(past, past + sizeof(LineEnd), [](uint8_t b) { return b == 0xA5; }));
  }
}

TEST_F(RasterTest, CullingSkipsPositiveZIncludingPlusZeroOnly) {
  std::fill(screen.shadeMap, screen.shadeMap + 512 * 512, 0x00336699u);
  installOneFace(makeScreenPoint(100, 100), makeScreenPoint(300, 120), makeScreenPoint(150, 400));
  setMode(1);
  struct Case {
    float z;
    bool cullingOn;
    bool drawn;
  };
  const Case cases[] = {{+0.0f, true, false}, {-0.0f, true, true},  {0.5f, true, false},
                        {-0.5f, true, true},  {+0.0f, false, true}, {0.5f, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "z " << c.z << (std::signbit(c.z) ? " (negative)" : "") << " culling "
                                    << c.cullingOn);
    clear();
    meshStore.viewFaceNormals[0].z = c.z;
    button(buttonCulling).currentOption = c.cullingOn ? 0 : 1;
    rasterizeBothBands();
    EXPECT_EQ(!covered().empty(), c.drawn);
    if (c.drawn) {
      EXPECT_EQ(pixel(150, 150), 0xFF336699u);
    }
  }
  std::fill(screen.shadeMap, screen.shadeMap + 512 * 512, 0u);
}

TEST_F(RasterTest, TextureModeSkipsFacesWithTexelCoordinatesOutsideTheImage) {
  for (int i = 0; i < 512 * 512; ++i) screen.texture[i] = 0x00010101u * (uint32_t)(1 + i % 200);
  installOneFace(makeScreenPoint(100, 100), makeScreenPoint(300, 120), makeScreenPoint(150, 400));
  setMode(5);
  struct Case {
    int u, v;
    bool drawn;
  };
  const Case cases[] = {{511, 511, true}, {0, 0, true}, {512, 10, false}, {10, 512, false},
                        {-1, 10, false},  {10, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "u " << c.u << " v " << c.v);
    clear();
    meshStore.vertexTexCoords[1] = ((uint32_t)(uint16_t)c.v << 16) | (uint16_t)c.u;
    rasterizeBothBands();
    EXPECT_EQ(!covered().empty(), c.drawn);
  }
}

// Through the dispatcher: a face whose corners lie above and below both
// bands is drawn in full, as one band would draw it.
TEST_F(RasterTest, DispatcherDrawsTallFacesInEveryBandTheyCover) {
  std::fill(screen.shadeMap, screen.shadeMap + 512 * 512, 0x00336699u);
  std::fill(screen.envMap, screen.envMap + 512 * 512, 0xFF00FF00u);
  for (int i = 0; i < 512 * 512; ++i) screen.texture[i] = 0x00808080u;
  sceneLights.sources[0] = LightSource{{0, 0, -1}, {51, 71, 11, 0}, {15, 99, 17, 0}, {255, 255, 5, 0}, 5};
  const ScreenPoint a = makeScreenPoint(200, -80), b = makeScreenPoint(700, -20), c = makeScreenPoint(400, h + 60);
  installOneFace(a, b, c);
  struct Case {
    int mode;
    const Rasterizer& family;
  };
  const Case cases[] = {{0, rasterizers[1]}, {1, rasterizers[0]}, {2, rasterizers[1]}, {3, rasterizers[2]},
                        {5, rasterizers[2]}};
  // The face's pixels are those holding its depth (mode 0 draws a ground
  // at depth 5500 as well).
  auto holdingFaceDepth = [&](uint32_t faceDepth) {
    std::set<size_t> s;
    for (size_t p = 0; p < (size_t)w * h; ++p)
      if (screen.depthBuffer[p] == faceDepth) s.insert(p);
    return s;
  };
  drawSpotLightScene(meshStore, false);
  for (const Case& m : cases) {
    SCOPED_TRACE(m.mode);
    clear();
    m.family.draw(a, b, c, 10, 10, 10, 1, 0, h);
    const std::set<size_t> expected = holdingFaceDepth(10u * (uint32_t)m.family.depthScale);
    ASSERT_GT(expected.size(), 50000u);
    ASSERT_EQ(expected.size(), covered().size());
    setMode(m.mode);
    clear();
    rasterizeBothBands();
    EXPECT_EQ(holdingFaceDepth(10u * (uint32_t)m.family.depthScale), expected);
  }
  std::fill(screen.shadeMap, screen.shadeMap + 512 * 512, 0u);
  std::fill(screen.envMap, screen.envMap + 512 * 512, 0u);
}

TEST_F(RasterTest, NodesLightOnlyVerticesInsideTheViewport) {
  installTestMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {});
  const Vec3 positions[6] = {{0, 0, 5}, {(float)w - 1, (float)h - 1, 0}, {-1, 10, 0}, {10, (float)h, 0},
                             {(float)w, 3, 0}, {40000.0f, 20, 0}};
  for (int i = 0; i < 6; ++i) meshStore.viewVertexPositions[i] = positions[i];
  setMode(14);
  const StageFrame frame;
  rasterizeRegion(frame.input, 0);  // the upper band
  EXPECT_EQ(covered(), std::set<size_t>{0});
  rasterizeRegion(frame.input, 1);
  std::set<size_t> s = covered();
  EXPECT_EQ(s, (std::set<size_t>{0, (size_t)w * h - 1}));
  EXPECT_EQ(screen.frameBuffer[0], 0x00FFFFFFu);
}

// Mode 0 corner colours with light 0's start weights.
TEST_F(RasterTest, SpotLightColourRangesFromWeightsAToTheHighlight) {
  sceneLights.sources[0] = LightSource{{0, 0, -1}, {51, 71, 11, 0}, {15, 99, 17, 0}, {255, 255, 5, 0}, 5};
  const Vec3 p{300, 200, 0};
  const Vec3 light{sceneLights.positions[0][0], sceneLights.positions[0][1], sceneLights.positions[0][2]};
  Vec3 towards = subtractVec3(light, p);
  normalizeVec3(towards);
  const Vec3 away{-towards.x, -towards.y, -towards.z};
  const Vec3 side{towards.y, -towards.x, 0};
  struct Case {
    Vec3 n;
    uint16_t red, green, blue;
  };
  const Case cases[] = {{away, 71, 51, 11}, {side, 71, 51, 11}, {towards, 255, 255, 33}};
  for (const Case& c : cases) {
    GouraudCorner corner{};
    setSpotLightColour(p, c.n, &corner);
    EXPECT_EQ(corner.red, c.red);
    EXPECT_EQ(corner.green, c.green);
    EXPECT_EQ(corner.blue, c.blue);
  }
}

TEST_F(RasterTest, ShadowDarkensEachPixelOnceAndNeverRowZero) {
  fillWords(screen.frameBuffer, (size_t)w * h, 0x00FFFFFFu);
  pixel(30, 5) = 0x00102030u;
  std::memset(screen.shadowMask, 0, (size_t)w * h);
  // Two overlapping triangles reaching above row 0 and past the left edge.
  drawShadowTriangle(makeScreenPoint(-20, -10), makeScreenPoint(200, 0), makeScreenPoint(50, 100), 0xFFAFAFAFu, 0, h);
  // The second in two bands, split inside it.
  for (int band = 0; band < 2; ++band)
    drawShadowTriangle(makeScreenPoint(10, -30), makeScreenPoint(150, 20), makeScreenPoint(-40, 80), 0xFFAFAFAFu,
                       band * 40, band * 40 + 40);
  size_t darkened = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = pixel(x, y);
      if (x == 30 && y == 5) {
        EXPECT_EQ(v, 0u);  // saturates at 0
        continue;
      }
      ASSERT_TRUE(v == 0x00FFFFFFu || v == 0x00505050u) << x << "," << y;
      if (v == 0x00505050u) {
        ++darkened;
        EXPECT_GT(y, 0);
        EXPECT_EQ(screen.shadowMask[(size_t)y * w + x], 1);
      }
    }
  EXPECT_GT(darkened, 5000u);
  EXPECT_EQ(pixel(0, 1), 0x00505050u);
  // All corners left of the picture: rejected.
  drawShadowTriangle(makeScreenPoint(-1, 300), makeScreenPoint(-50, 350), makeScreenPoint(-9, 500), 0xFFAFAFAFu, 0,
                     h);
  for (int y = 300; y < 500; ++y) EXPECT_EQ(pixel(0, y), 0x00FFFFFFu);
}

// Shadow spans against the one-pixel rule: rows of random pixels and marks
// (runs of darkened and open pixels), spans of every length and alignment,
// many ending near the row's right end where sixteen pixels no longer fit.
// A triangle (xa, y) (xb, y) (xa, y + 1) covers exactly row y from xa up to
// xb.
TEST_F(RasterTest, ShadowSpansDarkenWhatThePixelRuleDarkens) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> lengths(0, 40), nearEnd(w - 40, w + 8), anywhere(-40, w + 40);
  std::vector<uint32_t> pictureBefore, picture;
  std::vector<uint8_t> marks;
  for (int trial = 0; trial < 3000; ++trial) {
    const int y = 1 + trial % (h - 2);
    const uint32_t darkening = (uint32_t)random();
    const unsigned openShare = random() % 4;  // runs of marks, from all open to mostly darkened
    for (int x = 0; x < w; ++x) {
      pixel(x, y) = (uint32_t)random();
      screen.shadowMask[(size_t)y * w + x] = (random() % 4) < openShare ? 0 : 1;
    }
    const int xa = trial % 3 == 0 ? anywhere(random) : trial % 3 == 1 ? nearEnd(random) : anywhere(random) % 64;
    const int xb = trial % 5 == 0 ? anywhere(random) : xa + lengths(random) - 4;
    pictureBefore.assign(screen.frameBuffer + (size_t)(y - 1) * w, screen.frameBuffer + (size_t)(y + 2) * w);
    picture = pictureBefore;
    marks.assign(screen.shadowMask + (size_t)(y - 1) * w, screen.shadowMask + (size_t)(y + 2) * w);
    for (int x = std::max(0, std::min(xa, xb)); x < std::min(w, std::max(xa, xb)); ++x) {
      if (marks[(size_t)w + x] != 0) continue;
      uint32_t& p = picture[(size_t)w + x];
      uint32_t darker = 0;
      for (int k = 0; k < 32; k += 8)
        darker |= (uint32_t)std::max(0, (int)((p >> k) & 0xFF) - (int)((darkening >> k) & 0xFF)) << k;
      p = darker;
      marks[(size_t)w + x] = 1;
    }
    drawShadowTriangle(makeScreenPoint(xa, y), makeScreenPoint(xb, y), makeScreenPoint(xa, y + 1), darkening, 0, h);
    for (int r = 0; r < 3; ++r)
      for (int x = 0; x < w; ++x) {
        const size_t i = (size_t)r * w + x;
        ASSERT_EQ(screen.frameBuffer[(size_t)(y - 1) * w + i], picture[i]) << "trial " << trial << " row " << y - 1 + r << " x " << x;
        ASSERT_EQ(screen.shadowMask[(size_t)(y - 1) * w + i], marks[i]) << "trial " << trial << " row " << y - 1 + r << " x " << x;
      }
  }
}

}  // namespace

namespace {

// The mode-0 scene: the ground fills rows 1 .. H - 1 and columns 1 .. W - 1
// at depth 5500 (8 fraction bits), with u running down the picture; the
// shadow of a face lands on it.
TEST_F(RasterTest, SpotLightSceneDrawsTheGroundAndTheShadow) {
  for (int v = 0; v < 512; ++v)
    for (int u = 0; u < 512; ++u) screen.texture[v * 512 + u] = 0x00800000u | (uint32_t)(u < 256 ? 0x40 : 0x80);
  installTestMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {});
  fillWords(screen.shadowMask, (size_t)w * h, 0x01010101u);  // must be cleared by the scene
  drawSpotLightScene(meshStore, false);
  drawSpotLightSceneBand(meshStore, 0, h / 2);
  drawSpotLightSceneBand(meshStore, h / 2, h);
  for (int x = 0; x < w; ++x) EXPECT_EQ(pixel(x, 0), 0u);
  for (int y = 0; y < h; ++y) EXPECT_EQ(pixel(0, y), 0u);
  for (int y = 1; y < h; ++y)
    for (int x = 1; x < w; ++x) {
      // u = 1 at the top growing to 511 at the bottom: the two halves of the
      // texture are the upper and lower halves of the ground.
      const uint32_t expected = y < h / 2 - 2 ? 0x00800040u : (y > h / 2 + 2 ? 0x00800080u : pixel(x, y));
      ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
      ASSERT_EQ(depthAt(x, y), 5500u * 256u) << x << "," << y;
      ASSERT_EQ(screen.shadowMask[(size_t)y * w + x], 0) << x << "," << y;
    }
  // One face around the origin throws a shadow: exactly the marked pixels
  // are darkened, by 0xAF per colour byte.
  std::fill(screen.texture, screen.texture + 512 * 512, 0x00C0C0C0u);
  installTestMesh({{-60, -60, 0}, {60, -60, 0}, {0, 80, 0}}, {{0, 1, 2}});
  for (int i = 0; i < 3; ++i) meshStore.viewVertexPositions[i] = meshStore.vertexPositions[i];
  clear();
  drawSpotLightScene(meshStore, false);
  drawSpotLightSceneBand(meshStore, 0, h);
  size_t marked = 0;
  for (int y = 1; y < h; ++y)
    for (int x = 1; x < w; ++x) {
      const size_t p = (size_t)y * w + x;
      marked += screen.shadowMask[p];
      ASSERT_EQ(screen.frameBuffer[p], screen.shadowMask[p] ? 0x00111111u : 0x00C0C0C0u) << x << "," << y;
    }
  EXPECT_GT(marked, 1000u);
}

// When the raster stage clears its own rows the ground is drawn once and its
// rows are copied: the copy leaves the picture and depths that drawing the
// ground leaves, and a changed texture is drawn again.
TEST_F(RasterTest, SpotLightSceneCopiesTheGroundItDrew) {
  installTestMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {});
  std::vector<uint32_t> drawnPicture, drawnDepth;
  for (uint32_t changed : {0u, 0x00FEDCBAu}) {
    SCOPED_TRACE(changed);
    for (uint32_t i = 0; i < 512 * 512; ++i) screen.texture[i] = i * 2654435761u >> 8;
    screen.texture[(255 << 9) + 7] = changed;  // a texel of the ground's middle row
    clear();
    drawSpotLightScene(meshStore, false);
    drawSpotLightSceneBand(meshStore, 0, h);
    drawnPicture.assign(screen.frameBuffer, screen.frameBuffer + (size_t)w * h);
    drawnDepth.assign(screen.depthBuffer, screen.depthBuffer + (size_t)w * h);
    drawSpotLightScene(meshStore, true);
    fillWords(screen.frameBuffer, (size_t)w * h, 0x12345678u);
    fillWords(screen.depthBuffer, (size_t)w * h, 0x12345678u);
    ASSERT_TRUE(restoreGroundRows(0, h / 2));
    ASSERT_TRUE(restoreGroundRows(h / 2, h));
    drawSpotLightSceneBand(meshStore, 0, h, nullptr, 0, true);
    ASSERT_TRUE(std::equal(drawnPicture.begin(), drawnPicture.end(), screen.frameBuffer));
    ASSERT_TRUE(std::equal(drawnDepth.begin(), drawnDepth.end(), screen.depthBuffer));
  }
  drawSpotLightScene(meshStore, false);  // frames that clear elsewhere draw the ground
  EXPECT_FALSE(restoreGroundRows(0, h));
  releaseSpotLightScene();
}

}  // namespace

// A span that starts at or left of column 0 takes its clipped start colours
// as 16-bit values; one that starts inside the image keeps them whole. With
// an end colour beyond 16 bits the two give different first pixels.
TEST_F(RasterTest, GouraudSpanStartColoursWrapOnlyWhenClipped) {
  const struct {
    int32_t xa;
    uint32_t first;
  } cases[] = {{-3, 0x000A0A0Au}, {0, 0x000A0A0Au}, {2, 0x00FFFFFFu}};
  for (const auto& c : cases) {
    clear();
    drawGouraudSpan(0, 0, 40, c.xa, 65546, 65546, 65546, c.xa + 50, 65546, 65546, 65546, 0, h);
    EXPECT_EQ(pixel(std::max(c.xa, 0), 40), c.first) << c.xa;
  }
}
