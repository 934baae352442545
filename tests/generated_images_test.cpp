// The generated textures and the bump height field.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/random.h"
#include "render/generated_images.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "tests/test_support.h"

namespace {

class GeneratedImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSeed = randomSeed;
    resetButtonTable();
  }
  void TearDown() override {
    randomSeed = savedSeed;
    resetButtonTable();
  }
  static void choose(uint16_t id, int option) { buttonPanel.table[id - 1].currentOption = (uint8_t)option; }

  SavedImages savedImages;
  uint16_t savedSeed;
};

}  // namespace

TEST_F(GeneratedImagesTest, TextureOptions) {
  struct Case {
    int option;
    int row, column;
    uint32_t texel;
  };
  const Case cases[] = {
      {0, 0, 0, 0xFFFFFFFF},   {0, 300, 15, 0xFFFFFFFF}, {0, 511, 16, 0x00FF0000}, {0, 7, 31, 0x00FF0000},
      {0, 7, 32, 0xFFFFFFFF},  {0, 511, 511, 0x00FF0000},
      {1, 5, 3, 0x00060606},   {1, 256, 256, 0},         {1, 1, 510, 0x00FFFFFF},  {1, 300, 0, 0x002C2C2C},
      {1, 0, 300, 0x002C2C2C}, {2, 0, 0, 0xFFFFFFFF},    {2, 511, 511, 0xFFFFFFFF},
  };
  for (int option = 0; option < 3; ++option) {
    choose(buttonTexture, option);
    generateTexture(buttonOption(buttonTexture), buttonOption(buttonBumps));
    for (const Case& c : cases) {
      if (c.option != option) continue;
      EXPECT_EQ(screen.texture[c.row * 512 + c.column], c.texel) << option << " " << c.row << "," << c.column;
    }
  }
  // Stripes are the same in every row.
  choose(buttonTexture, 0);
  generateTexture(buttonOption(buttonTexture), buttonOption(buttonBumps));
  for (int r = 1; r < 512; ++r) ASSERT_EQ(0, std::memcmp(screen.texture, screen.texture + r * 512, 512 * 4)) << r;
}

TEST_F(GeneratedImagesTest, BumpsFollowTheTexture) {
  choose(buttonBumps, 1);
  // "none" is white: every height 255 and smoothing keeps a flat field flat.
  choose(buttonTexture, 2);
  generateTexture(buttonOption(buttonTexture), buttonOption(buttonBumps));
  for (int k = 0; k < 512 * 512; ++k) ASSERT_EQ(screen.bumpMap[k], 255) << k;
  // "xor": rebuilt with the texture, so no longer flat.
  choose(buttonTexture, 1);
  generateTexture(buttonOption(buttonTexture), buttonOption(buttonBumps));
  int distinct = 0;
  for (int k = 1; k < 512 * 512; ++k) distinct += screen.bumpMap[k] != screen.bumpMap[0];
  EXPECT_GT(distinct, 1000);
  // Brightness is (blue + green + red) / 3: red alone gives 85.
  for (int k = 0; k < 512 * 512; ++k) screen.texture[k] = 0x00FF0000;
  buildBumpMap(buttonOption(buttonBumps));
  for (int k = 0; k < 512 * 512; ++k) ASSERT_EQ(screen.bumpMap[k], 85) << k;
}

TEST_F(GeneratedImagesTest, RandomBumpsDrawInTexelOrderThenFourPasses) {
  choose(buttonBumps, 0);
  randomSeed = 0x1357;
  buildBumpMap(buttonOption(buttonBumps));
  std::vector<uint8_t> built(screen.bumpMap, screen.bumpMap + 512 * 512);
  const uint16_t seedAfter = randomSeed;

  randomSeed = 0x1357;
  for (int k = 0; k < 512 * 512; ++k) screen.bumpMap[k] = (uint8_t)nextRandom(0, 255);
  EXPECT_EQ(randomSeed, seedAfter);
  for (int pass = 0; pass < 4; ++pass) smoothBumpMap();
  EXPECT_EQ(0, std::memcmp(built.data(), screen.bumpMap, built.size()));
}

TEST_F(GeneratedImagesTest, SmoothingIsInPlaceAndWrapsAtTheMapEnds) {
  // A single height at the last texel. In one pass texel 0 sees it as its
  // left neighbour, texel 511 as its upper one and texel 261631 as its lower
  // one; the left and upper neighbours already carry this pass's values.
  std::memset(screen.bumpMap, 0, 512 * 512);
  screen.bumpMap[262143] = 200;
  smoothBumpMap();
  struct Expect {
    int k, height;
  };
  const Expect expected[] = {
      {0, 50},       {1, 12},       {2, 3},   {3, 0},       {511, 50},     {512, 25},
      {1024, 9},     {261631, 50},  {261630, 0}, {262142, 50}, {262143, 50}, {1023, 12},
  };
  for (const Expect& e : expected) EXPECT_EQ(screen.bumpMap[e.k], e.height) << e.k;
  int total = 0;
  for (int k = 0; k < 512 * 512; ++k) total += screen.bumpMap[k] != 0;
  EXPECT_LT(total, 40);

  // A constant field stays constant.
  std::memset(screen.bumpMap, 77, 512 * 512);
  for (int pass = 0; pass < 4; ++pass) smoothBumpMap();
  for (int k = 0; k < 512 * 512; ++k) ASSERT_EQ(screen.bumpMap[k], 77) << k;
}
