// Light colours, the shade and environment maps, random lights and the
// start-up order of the lighting images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/random.h"
#include "render/generated_images.h"
#include "render/light_intensity.h"
#include "render/lights.h"
#include "render/startup_images.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "tests/test_support.h"

namespace {

uint32_t rgb(uint32_t blue, uint32_t green, uint32_t red) { return blue | green << 8 | red << 16; }

// Keeps the global light tables, maps, texture and generator state as they
// were, whatever a test does to them.
class LightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(savedSources, sceneLights.sources, sizeof sceneLights.sources);
    std::memcpy(savedPhong, sceneLights.phong, sizeof sceneLights.phong);
    std::memcpy(savedPositions, sceneLights.positions, sizeof sceneLights.positions);
    savedSeed = randomSeed;
    setUpTestScreen();  // the per-pixel buffers (the fur map among them) and the button table
  }
  void TearDown() override {
    std::memcpy(sceneLights.sources, savedSources, sizeof sceneLights.sources);
    std::memcpy(sceneLights.phong, savedPhong, sizeof sceneLights.phong);
    std::memcpy(sceneLights.positions, savedPositions, sizeof sceneLights.positions);
    randomSeed = savedSeed;
  }

  // A light that falls on no texel of either map: it points away from every
  // shadeMap normal's z and its envMap spot lies beyond the map.
  static LightSource darkLight() { return {{4.0f, 4.0f, 1.0f}, {10, 10, 10, 0}, {10, 10, 10, 0}, {200, 200, 200, 0}, 5}; }

  LightSource savedSources[3];
  PhongLight savedPhong[3];
  float savedPositions[3][4];
  SavedImages savedImages;
  uint16_t savedSeed;
};

}  // namespace

TEST_F(LightsTest, ShadeIntensityEndsExponentsAndRounding) {
  // At t = 1 every channel is the peak colour C.
  for (const LightSource& light : sceneLights.sources)
    EXPECT_EQ(shadeIntensity(1.0f, light), rgb(light.weightsC[0], light.weightsC[1], light.weightsC[2]));
  EXPECT_EQ(shadeIntensity(1.0f, sceneLights.sources[0]), 0x0005FFFFu);
  // At t = 0: B C / (A + B + C): 15*255/321 = 11.9, 99*255/425 = 59.4, 17*5/33 = 2.58.
  EXPECT_EQ(shadeIntensity(0.0f, sceneLights.sources[0]), rgb(12, 59, 3));

  // With A = B = 0 the channel is C q: q = t^8 normally, t^64 for flag 255.
  LightSource peakOnly{{0, 0, -1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}, 5};
  EXPECT_EQ(shadeIntensity(0.9f, peakOnly) & 0xFF, 110u);  // 255 * 0.9^8 = 109.8
  peakOnly.shininessFlag = 255;
  EXPECT_EQ(shadeIntensity(0.9f, peakOnly) & 0xFF, 0u);  // 255 * 0.9^64 = 0.3
  EXPECT_EQ(shadeIntensity(0.99f, peakOnly) & 0xFF, 134u);  // 255 * 0.99^64 = 134.1
  EXPECT_EQ(shadeIntensity(1.0f, peakOnly), 0x00FFFFFFu);

  // Ties go to the even integer: B C / (A + B + C) = 0.5 (blue) and 1.5 (green).
  LightSource ties{{0, 0, -1}, {0, 0, 0, 0}, {1, 3, 0, 0}, {1, 3, 0, 0}, 5};
  EXPECT_EQ(shadeIntensity(0.0f, ties), rgb(0, 2, 0));
}

TEST_F(LightsTest, ShadeMapIndexingStrictRangeAndChannelMaximum) {
  // One light leaning towards +x; rows stand for normal y, columns for x.
  sceneLights.sources[0] = {{0.6f, 0.0f, -0.8f}, {40, 50, 60, 0}, {5, 6, 7, 0}, {250, 200, 150, 0}, 5};
  sceneLights.sources[1] = darkLight();
  sceneLights.sources[2] = darkLight();
  buildShadeMap();
  auto expected = [&](int row, int column) {
    long double nx = (column - 256) / 256.0L, ny = (row - 256) / 256.0L;
    long double nz = -sqrtl(fabsl(nx * nx + ny * ny - 1.0L));
    long double t = nx * 0.6f + ny * 0.0f + nz * -0.8f;
    return lightIntensityColour(t, sceneLights.sources[0]);
  };
  const int texels[][2] = {{256, 384}, {384, 256}, {256, 128}, {100, 300}, {256, 256}};
  for (auto [row, column] : texels) {
    EXPECT_EQ(screen.shadeMap[row * 512 + column], expected(row, column)) << row << ", " << column;
  }
  // Column 384 (x = 0.5) is nearer the light than row 384 (y = 0.5).
  EXPECT_NE(screen.shadeMap[256 * 512 + 384], screen.shadeMap[384 * 512 + 256]);
  // Facing away from the light (x = -1 on the rim: t = -0.6): black.
  EXPECT_EQ(screen.shadeMap[256 * 512 + 0], 0u);
  for (uint32_t texel : std::vector<uint32_t>(screen.shadeMap, screen.shadeMap + 512 * 512)) ASSERT_EQ(texel >> 24, 0u);

  // A light straight at the viewer has t = 1 at the centre texel and adds
  // nothing there (0 < t < 1 is strict); just beside it, it does.
  sceneLights.sources[0] = {{0.0f, 0.0f, -1.0f}, {40, 50, 60, 0}, {5, 6, 7, 0}, {250, 200, 150, 0}, 5};
  buildShadeMap();
  EXPECT_EQ(screen.shadeMap[256 * 512 + 256], 0u);
  EXPECT_NE(screen.shadeMap[256 * 512 + 257], 0u);

  // Two lights on the same texel combine channel by channel, not by sum.
  sceneLights.sources[1] = {{0.0f, 0.0f, -1.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}, {10, 255, 10, 0}, 5};
  sceneLights.sources[0] = {{0.0f, 0.0f, -1.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}, {255, 10, 10, 0}, 5};
  buildShadeMap();
  long double nx = 40 / 256.0L, nz = -sqrtl(1.0L - nx * nx);
  long double t = -nz;
  uint32_t a = lightIntensityColour(t, sceneLights.sources[0]), b = lightIntensityColour(t, sceneLights.sources[1]);
  EXPECT_EQ(screen.shadeMap[256 * 512 + 296], maxPerChannel(a, b));
  EXPECT_EQ(screen.shadeMap[256 * 512 + 296] & 0xFF, a & 0xFF);
  EXPECT_EQ((screen.shadeMap[256 * 512 + 296] >> 8) & 0xFF, (b >> 8) & 0xFF);
}

TEST_F(LightsTest, EnvMapSpotsSquareTopByteAndRounding) {
  // Spot centred on column 256 + 64, row 256 - 128.
  sceneLights.sources[0] = {{0.25f, -0.5f, -1.0f}, {40, 50, 60, 0}, {5, 6, 7, 0}, {250, 200, 150, 0}, 5};
  sceneLights.sources[1] = darkLight();
  sceneLights.sources[2] = darkLight();
  buildEnvMap();
  const LightSource& light = sceneLights.sources[0];
  const uint32_t peak = rgb(250, 200, 150), floorColour = shadeIntensity(0.0f, light);
  EXPECT_EQ(screen.envMap[128 * 512 + 320], 0xFF000000u | peak);
  EXPECT_EQ(screen.envMap[128 * 512 + 332], 0xFF000000u | peak);  // 12 texels out t is still 1
  // 100 texels along the row: t = 156 * 1.05 / 256.
  EXPECT_EQ(screen.envMap[128 * 512 + 420], 0xFF000000u | lightIntensityColour(156 * (long double)1.05 / 256, light));
  // 100 texels down the column: the same value, so rows follow y.
  EXPECT_EQ(screen.envMap[228 * 512 + 320], screen.envMap[128 * 512 + 420]);
  // Inside the 513-square but beyond radius 256: the t = 0 colour.
  EXPECT_EQ(screen.envMap[(128 + 200) * 512 + 320 + 180], 0xFF000000u | floorColour);
  // Column 0 is 320 texels left of the centre: outside the square, nothing.
  EXPECT_EQ(screen.envMap[128 * 512 + 0], 0xFF000000u);
  for (uint32_t texel : std::vector<uint32_t>(screen.envMap, screen.envMap + 512 * 512)) ASSERT_EQ(texel >> 24, 0xFFu);

  // Half a texel to the right: u at column 0 is -256.5, which rounds to
  // -256 (even) and stays inside the square.
  sceneLights.sources[0].direction[0] = 0.5f / 256.0f;
  sceneLights.sources[0].direction[1] = 0.0f;
  buildEnvMap();
  EXPECT_EQ(screen.envMap[256 * 512 + 0], 0xFF000000u | floorColour);
}

TEST_F(LightsTest, RandomizeLightsDrawOrderRangesAndRepeatability) {
  sceneLights.sources[1].shininessFlag = 255;
  sceneLights.sources[2].weightsA[3] = 7;
  sceneLights.sources[2].weightsB[3] = 9;

  // The draws, in their order, made by hand from the same seed.
  randomSeed = 0x3C21;
  float raw[3][3];
  uint16_t a[3][3], b[3][3], c[3][4];
  for (int k = 0; k < 3; ++k) {
    raw[k][0] = (float)(nextRandom(0, 800) - 400) / 400.0f;
    raw[k][1] = (float)(nextRandom(0, 800) - 400) / 400.0f;
    raw[k][2] = -((float)nextRandom(0, 1000) / 500.0f);
    for (int i = 0; i < 4; ++i) c[k][i] = (uint16_t)nextRandom(220, 255);
    for (int i = 0; i < 3; ++i) a[k][i] = (uint16_t)nextRandom(100, (int16_t)c[k][i]);
    for (int i = 0; i < 3; ++i) b[k][i] = (uint16_t)nextRandom(1, (int16_t)a[k][i]);
  }
  const uint16_t seedAfter = randomSeed;

  randomSeed = 0x3C21;
  randomizeLights();
  EXPECT_EQ(randomSeed, seedAfter);
  for (int k = 0; k < 3; ++k) {
    const LightSource& light = sceneLights.sources[k];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(light.weightsC[i], c[k][i]) << k;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(light.weightsA[i], a[k][i]) << k;
      EXPECT_EQ(light.weightsB[i], b[k][i]) << k;
    }
    Vec3 d{raw[k][0], raw[k][1], raw[k][2]};
    normalizeVec3(d);
    EXPECT_EQ(light.direction[0], d.x);
    EXPECT_EQ(light.direction[1], d.y);
    EXPECT_EQ(light.direction[2], d.z);

    alignas(16) float pd[4] = {raw[k][0], raw[k][1], -std::fabs(raw[k][2]), 0.0f};
    normalizeVec4(pd);
    const PhongLight& phong = sceneLights.phong[k];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(phong.direction[i], pd[i]) << k;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(phong.diffuse[i], (float)(a[k][i] >> 1));
      EXPECT_EQ(phong.ambient[i], (float)(b[k][i] >> 1));
      EXPECT_EQ(phong.specular[i], (float)c[k][i]);
      EXPECT_EQ(sceneLights.positions[k][i], -1000.0f * pd[i] - 1500.0f);
    }
    EXPECT_EQ(phong.diffuse[3], 0.0f);
    EXPECT_EQ(phong.specular[3], 0.0f);
  }
  EXPECT_EQ(sceneLights.sources[1].shininessFlag, 255);
  EXPECT_EQ(sceneLights.sources[2].weightsA[3], 7);
  EXPECT_EQ(sceneLights.sources[2].weightsB[3], 9);

  // The maps belong to the new, normalised lights.
  std::vector<uint32_t> shade(screen.shadeMap, screen.shadeMap + 512 * 512), env(screen.envMap, screen.envMap + 512 * 512);
  buildShadeMap();
  buildEnvMap();
  EXPECT_EQ(0, std::memcmp(shade.data(), screen.shadeMap, shade.size() * 4));
  EXPECT_EQ(0, std::memcmp(env.data(), screen.envMap, env.size() * 4));

  // The same seed gives the same lights and maps again.
  randomSeed = 0x3C21;
  randomizeLights();
  EXPECT_EQ(sceneLights.sources[2].weightsB[2], b[2][2]);
  EXPECT_EQ(0, std::memcmp(shade.data(), screen.shadeMap, shade.size() * 4));

  // Weight ranges over many draws.
  randomSeed = 0x0001;
  for (int round = 0; round < 8; ++round) {
    for (const LightSource& light : sceneLights.sources) {
      for (int i = 0; i < 3; ++i) {
        EXPECT_GE(light.weightsC[i], 220);
        EXPECT_LE(light.weightsC[i], 254);
        EXPECT_GE(light.weightsA[i], 100);
        EXPECT_LT(light.weightsA[i], light.weightsC[i]);
        EXPECT_GE(light.weightsB[i], 1);
        EXPECT_LT(light.weightsB[i], light.weightsA[i]);
      }
    }
    if (round < 7) randomizeLights();
  }
}

TEST_F(LightsTest, StartUpNormalisesThenBuildsMapsBumpsOnceAndStripes) {
  std::memcpy(sceneLights.sources, savedSources, sizeof sceneLights.sources);
  buttonPanel.table[buttonTexture - 1].currentOption = 1;  // not what start-up draws
  randomSeed = 0xF2A6;
  prepareLightsAndImages(buttonOption(buttonBumps));

  // The bump map is built once, from the generator's start state (the fur
  // map that follows seeds the generator itself).
  std::vector<uint8_t> bumps(screen.bumpMap, screen.bumpMap + 512 * 512);
  randomSeed = 0xF2A6;
  buildBumpMap(buttonOption(buttonBumps));
  EXPECT_EQ(0, std::memcmp(bumps.data(), screen.bumpMap, bumps.size()));

  EXPECT_EQ(screen.texture[0], 0xFFFFFFFFu);
  EXPECT_EQ(screen.texture[16], 0x00FF0000u);
  for (const LightSource& light : sceneLights.sources) {
    float length = std::sqrt(light.direction[0] * light.direction[0] + light.direction[1] * light.direction[1] +
                             light.direction[2] * light.direction[2]);
    EXPECT_NEAR(length, 1.0f, 1e-3f);
  }
  EXPECT_NEAR(sceneLights.phong[1].direction[0], -0.408f, 1e-3f);
  EXPECT_NEAR(sceneLights.phong[1].direction[2], -0.816f, 1e-3f);
  EXPECT_EQ(sceneLights.phong[1].direction[3], 0.0f);

  // The start lights' spots: light 1 (-0.41, -0.41) up-left of the centre in
  // its white peak colour, light 2 down-right with green and red at 255.
  EXPECT_EQ(screen.envMap[(256 - 104) * 512 + 256 - 104], 0xFFFFFFFFu);
  EXPECT_EQ((screen.envMap[(256 + 104) * 512 + 256 + 104] >> 8) & 0xFFFF, 0xFFFFu);
  std::vector<uint32_t> map(screen.shadeMap, screen.shadeMap + 512 * 512);
  buildShadeMap();
  EXPECT_EQ(0, std::memcmp(map.data(), screen.shadeMap, map.size() * 4));
}
