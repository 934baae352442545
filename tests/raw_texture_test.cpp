// Loading a 512 x 512 RAW texture through the headless file chooser: byte
// order, the size limit, trailing bytes, repeated loads and failures that
// leave the texture as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mesh/mesh_file.h"
#include "mesh/raw_texture.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "render/screen.h"
#include "shell/window_procedure.h"
#include "tests/test_support.h"

namespace {

// Three bytes a pixel make 786432 bytes for the 262144 pixels.
constexpr size_t rawSize = 512 * 512 * 3;
// Looked for as a substring of the captured stderr, so other output around it does not fail a
// test.
const char* const refusal = "message: Not an RAW 512X512 file or read error.";

// A RAW image whose pixel k has blue k & 255, green (k >> 8) & 255 and red
// (k >> 16) ^ salt, then `extra` bytes of 0xEE.
std::string rawImage(size_t size, uint8_t salt, size_t extra = 0) {
  // Everything starts as 0xEE and the loop overwrites only the first `size` bytes, which leaves
  // the tail as filler.
  std::string bytes(size + extra, (char)0xEE);
  for (size_t i = 0; i < size; ++i) {
    const size_t k = i / 3;
    const int channel = (int)(i % 3);
    // k stays below 262144, so k >> 16 is 0 to 3 and only the low two bits of the salt change.
    // Pixel 65537 with salt 0x5A has blue 1, green 0 and red 0x5B. Images with different salts
    // differ in every pixel.
    const uint32_t value = channel == 0 ? k & 255 : channel == 1 ? (k >> 8) & 255 : ((k >> 16) ^ salt) & 255;
    bytes[i] = (char)value;
  }
  return bytes;
}

// Computes the expected word from the index alone, with the top byte 0: k = 0x10203 with salt 9
// gives 0x00080203.
uint32_t expectedPixel(size_t k, uint8_t salt) {
  return (uint32_t)(k & 255) | (uint32_t)((k >> 8) & 255) << 8 | (uint32_t)(((k >> 16) ^ salt) & 255) << 16;
}

// Each test gets a headless platform, its own directory and a texture filled with 0x00C0FFEE. None
// of the salts used here yields a red byte of 0xC0, so a leftover word cannot pass for a loaded
// pixel.
class RawTextureTest : public testing::Test {
 protected:
  void SetUp() override {
    PlatformOptions options;
    options.headless = true;
    int width = 0, height = 0;
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(platformInit(options, &width, &height));
    dir = makeTempDir("raw");
    ASSERT_FALSE(dir.empty());
    fillWords(screen.texture, 512 * 512, 0x00C0FFEE);
  }
  void TearDown() override { platformShutdown(); }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    writeFileBytes(path, bytes);
    return path;
  }
  // Loads the file as the user choosing it would; gives what went to stderr.
  static std::string load(const std::string& path) {
    // The answer has to be queued before the load, which asks the chooser for its path. The
    // capture is closed again before returning, since gtest allows only one stderr capture at a
    // time.
    platformQueueChooserAnswer(path.c_str());
    testing::internal::CaptureStderr();
    loadRawTexture(screen.texture);
    return testing::internal::GetCapturedStderr();
  }
  static bool textureIs(uint8_t salt) {
    for (size_t k = 0; k < 512 * 512; ++k)
      if (screen.texture[k] != expectedPixel(k, salt)) return false;
    return true;
  }
  // Checks every word, so a refused file that was partly copied also counts as a change.
  static bool textureUntouched() {
    for (size_t k = 0; k < 512 * 512; ++k)
      if (screen.texture[k] != 0x00C0FFEEu) return false;
    return true;
  }

  std::string dir;
};

TEST_F(RawTextureTest, BlueGreenRedBytesBecomeOnePixel) {
  std::string bytes = rawImage(rawSize, 0x30);
  // Pixel 0 would otherwise have blue and green both 0, and swapping them would go unnoticed.
  // Three different bytes fix the order.
  bytes[0] = 0x10, bytes[1] = 0x20, bytes[2] = 0x30;
  EXPECT_EQ(load(write("exact.raw", bytes)), "");
  EXPECT_EQ(screen.texture[0], 0x00302010u);
  for (size_t k = 1; k < 512 * 512; ++k) ASSERT_EQ(screen.texture[k], expectedPixel(k, 0x30)) << k;
  EXPECT_EQ(std::string(rawTextureDialog.path), dir + "/exact.raw");
}

TEST_F(RawTextureTest, SizeLimits) {
  struct Case {
    const char* name;
    size_t size, extra;
    bool loads;
  } cases[] = {{"short.raw", rawSize - 1, 0, false},
               {"empty.raw", 0, 0, false},
               {"row.raw", 512 * 3, 0, false},
               {"exact.raw", rawSize, 0, true},
               {"long.raw", rawSize, 1024, true}};
  for (const Case& c : cases) {
    // The last two cases share a salt, so without this refill long.raw could pass on the pixels
    // exact.raw left behind.
    fillWords(screen.texture, 512 * 512, 0x00C0FFEE);
    const std::string err = load(write(c.name, rawImage(c.size, 0x5A, c.extra)));
    if (c.loads) {
      EXPECT_EQ(err, "") << c.name;
      EXPECT_TRUE(textureIs(0x5A)) << c.name;
    } else {
      EXPECT_NE(err.find(refusal), std::string::npos) << c.name << ": " << err;
      EXPECT_TRUE(textureUntouched()) << c.name;
    }
  }
}

TEST_F(RawTextureTest, MissingFilesAndDirectoriesAreRefusedCancelChangesNothing) {
  // The directory itself covers a path that exists but cannot be read as a file.
  for (const std::string& path : {dir + "/missing.raw", dir}) {
    const std::string err = load(path);
    EXPECT_NE(err.find(refusal), std::string::npos) << path;
    EXPECT_TRUE(textureUntouched()) << path;
  }
  EXPECT_EQ(load(""), "");  // an empty answer is a cancel
  EXPECT_TRUE(textureUntouched());
}

TEST_F(RawTextureTest, LoadsInARowAndAfterAFailure) {
  const std::string first = write("first.raw", rawImage(rawSize, 1));
  // The 7 trailing bytes give this file a size of its own, 786439, which the fileSize checks below
  // rely on.
  const std::string second = write("second.raw", rawImage(rawSize, 2, 7));
  const std::string bad = write("bad.raw", rawImage(rawSize - 1, 3));
  EXPECT_EQ(load(first), "");
  EXPECT_TRUE(textureIs(1));
  EXPECT_EQ(load(second), "");
  EXPECT_TRUE(textureIs(2));
  EXPECT_EQ(rawTextureDialog.fileSize, rawSize + 7);
  EXPECT_NE(load(bad).find(refusal), std::string::npos);
  EXPECT_TRUE(textureIs(2));  // the refused file left the last good texture
  // The refused file's 786431 bytes must not replace the size recorded by the last good load.
  EXPECT_EQ(rawTextureDialog.fileSize, rawSize + 7);
  EXPECT_EQ(load(first), "");
  EXPECT_TRUE(textureIs(1));
}

TEST_F(RawTextureTest, KeyXLoadsThroughItsOwnDialogRecord) {
  setUpTestScreen(1366, 768);
  ASSERT_TRUE(platformCreateWindow("raw", screen.screenWidth, screen.screenHeight + 30));
  char meshPath[260];
  // Copies the whole path buffer, so the comparison after the load also notices changes behind the
  // terminating zero.
  std::memcpy(meshPath, meshFiles.dialog.path, sizeof meshPath);
  EXPECT_STREQ(rawTextureDialog.filters[0].pattern, "*.raw");
  EXPECT_STREQ(rawTextureDialog.filters[1].pattern, "*.*");
  EXPECT_EQ(rawTextureDialog.filters[2].shown, nullptr);
  const std::string path = write("key.raw", rawImage(rawSize, 9));
  platformQueueChooserAnswer(path.c_str());
  // The texture is checked right after this call, so the load has to finish inside the key
  // handler.
  windowProcedure(messageKeyDown, 'X', 0);
  EXPECT_TRUE(textureIs(9));
  EXPECT_EQ(std::memcmp(meshPath, meshFiles.dialog.path, sizeof meshPath), 0);
  // The load asks for a repaint.
  PlatformMessage m;
  // Empties the queue and remembers whether a paint message was among the others, wherever it
  // stood.
  bool repaint = false;
  while (platformPeekMessage(&m)) repaint |= m.kind == messagePaint;
  EXPECT_TRUE(repaint);
}

}  // namespace
