// Mode 21: the generator as the fur map uses it, the fur map's layers, and
// the strands (layers, distances, the window inside the worker's quadrant,
// the depth test of strand points).
#include <gtest/gtest.h>

#include <cstring>

#include "core/random.h"
#include "render/advanced/phong.h"
#include "render/screen.h"
#include "tests/lit_reference.h"
#include "tests/test_support.h"

namespace {

using litref::pixel;

TEST(NextRandom, ValuesFromOneSeed) {
  struct Case {
    int16_t lo, hi, expected;
  };
  // From the seed 0x83A4 the generator steps to 0x82BD; the value is
  // lo + ((hi - lo) mod 2^16) * 0x82BD >> 16, wrapped to 16 bits.
  const Case cases[] = {
      {0, -4, -32070},  // hi <= lo: the range wraps to 65532
      {0, -1, -32068}, {0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {0, 255, 130}, {-1000, 1000, 21}, {100, 220, 161},
  };
  for (const Case& c : cases) {
    randomSeed = 0x83A4;
    EXPECT_EQ(nextRandom(c.lo, c.hi), c.expected) << c.lo << " " << c.hi;
    EXPECT_EQ(randomSeed, 0x82BD);
  }
  // For lo < hi every value lies in [lo, hi).
  randomSeed = 0xF2A6;
  for (int i = 0; i < 20000; ++i) {
    const int16_t v = nextRandom(-7, 9);
    ASSERT_TRUE(v >= -7 && v < 9) << v;
  }
}

TEST(FurMap, LayersHaveTheirStatisticsAndRepeat) {
  setUpTestScreen(800, 500);
  generateFurMap();
  const uint16_t seedAfter = randomSeed;
  constexpr size_t layerBytes = 512 * 512;
  std::vector<uint8_t> first(furMap, furMap + 9 * layerBytes);
  for (int layer = 0; layer < 9; ++layer) {
    SCOPED_TRACE(layer);
    const uint8_t* b = furMap + layer * layerBytes;
    size_t nonZero = 0, maximum = 0;
    for (size_t i = 0; i < layerBytes; ++i) nonZero += b[i] != 0, maximum = std::max<size_t>(maximum, b[i]);
    if (layer < 4) {
      EXPECT_GT(nonZero, layerBytes * 99 / 100);
    }
    if (layer == 4 || layer == 5) {
      EXPECT_EQ(nonZero, 0u);
    }
    if (layer == 6) {
      EXPECT_EQ(maximum, 1u);
      EXPECT_GT(nonZero, layerBytes * 45 / 100);
      EXPECT_LT(nonZero, layerBytes * 55 / 100);
    }
    if (layer == 7) {
      EXPECT_EQ(maximum, 2u);
    }
    if (layer == 8) {
      EXPECT_EQ(maximum, 3u);
    }
  }
  // The seed ends where one layer's sequence ends; a second run gives the
  // same bytes.
  randomSeed = 0x83A4;
  for (size_t i = 0; i < layerBytes; ++i) nextRandom(0, 1);
  EXPECT_EQ(seedAfter, randomSeed);
  std::memset(furMap, 0x55, 9 * layerBytes);
  generateFurMap();
  EXPECT_TRUE(std::equal(first.begin(), first.end(), furMap));
}

class FurTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpTestScreen(800, 500);  // 368 x 400 viewport, quadrant 0 = columns 0 .. 183, rows 0 .. 199
    generateFurMap();
    fillWords(frameBuffer, (size_t)viewWidth * viewHeight, 0xFFFFFFFF);
    fillWords(depthBuffer, (size_t)viewWidth * viewHeight, farDepthFloatBits);
    // A noise position whose strand layers 0-3 and 6 are all non-zero.
    for (iu = 0; iu < 512; ++iu) {
      for (iv = 0; iv < 512; ++iv)
        if (furByte(0) && furByte(1) && furByte(2) && furByte(3) && furByte(6)) return;
    }
  }
  uint8_t furByte(int layer) const { return furMap[layer * 262144 + iu * 512 + iv]; }
  // One surface pixel at (x, y) with the given normal.
  void drawPixel(int x, int y, float nx, float ny, float z = 50.0f) {
    const __m128 n = _mm_setr_ps(nx, ny, 0.0f, 0.0f), values = _mm_setr_ps(z, iu + 0.5f, iv + 0.25f, 0.0f);
    drawFurSpan(y, PhongSpanEnd{x, n, values}, PhongSpanEnd{x + 1, n, values}, quadrantRegion(0), nullptr);
  }
  int iu = 0, iv = 0;
};

TEST_F(FurTest, StrandPointsFollowTheLayers) {
  ASSERT_LT(iu, 512);
  drawPixel(40, 50, 1.0f, 0.0f);
  EXPECT_NE(pixel(40, 50), 0xFFFFFFFFu);  // the surface pixel
  const int layerOf[8] = {0, 0, 1, 2, 3, 4, 5, 6};
  for (int s = 1; s <= 7; ++s) {
    SCOPED_TRACE(s);
    const uint8_t b = furByte(layerOf[s]);
    if (b == 0) {
      EXPECT_EQ(pixel(40 + 4 * s, 50), 0xFFFFFFFFu);  // distances 20 and 24
    } else {
      EXPECT_EQ(pixel(40 + 4 * s, 50), (uint32_t)b << 5);
      EXPECT_EQ(litref::depthAt(40 + 4 * s, 50), 50.0f);
    }
  }
  EXPECT_EQ(pixel(40 + 20, 50), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(40 + 24, 50), 0xFFFFFFFFu);
  // Straight at the viewer every point lands on the pixel itself, nearer
  // each time: the last non-zero layer's colour remains.
  const __m128 n = _mm_setr_ps(0.0f, 0.0f, -1.0f, 0.0f), values = _mm_setr_ps(50.0f, iu + 0.5f, iv + 0.5f, 0.0f);
  drawFurSpan(100, PhongSpanEnd{100, n, values}, PhongSpanEnd{101, n, values}, quadrantRegion(0), nullptr);
  EXPECT_EQ(pixel(100, 100), (uint32_t)furByte(6) << 5);
  EXPECT_NEAR(litref::depthAt(100, 100), 50.0f - 28.0f, 0.01f);  // 28 * n.z, n from the approximate rsqrt
}

TEST_F(FurTest, StrandsStayInsideTheWindowAndBehindNearerSurfaces) {
  ASSERT_LT(iu, 512);
  // Right edge of quadrant 0 (xEnd 184): points up to column 182 are drawn.
  drawPixel(166, 60, 1.0f, 0.0f);
  EXPECT_EQ(pixel(182, 60), (uint32_t)furByte(3) << 5);
  EXPECT_EQ(pixel(194, 60), 0xFFFFFFFFu);
  drawPixel(179, 70, 1.0f, 0.0f);  // first point at 183: outside
  for (int x = 180; x < 208; ++x) EXPECT_EQ(pixel(x, 70), 0xFFFFFFFFu) << x;
  // Left edge (xStart 0): column 3 is inside, column 2 is not.
  drawPixel(7, 80, -1.0f, 0.0f);
  EXPECT_EQ(pixel(3, 80), (uint32_t)furByte(0) << 5);
  drawPixel(6, 90, -1.0f, 0.0f);
  EXPECT_EQ(pixel(2, 90), 0xFFFFFFFFu);
  // Top edge (yStart 0) and bottom edge (yEnd 200).
  drawPixel(30, 7, 0.0f, -1.0f);
  EXPECT_EQ(pixel(30, 3), (uint32_t)furByte(0) << 5);
  drawPixel(40, 194, 0.0f, 1.0f);
  EXPECT_EQ(pixel(40, 198), (uint32_t)furByte(0) << 5);
  EXPECT_EQ(pixel(40, 202), 0xFFFFFFFFu);
  // A nearer surface keeps its pixel.
  litref::depthAt(108, 120) = 10.0f;
  drawPixel(100, 120, 1.0f, 0.0f);
  EXPECT_EQ(pixel(108, 120), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(104, 120), (uint32_t)furByte(0) << 5);
}

}  // namespace
