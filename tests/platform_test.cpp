// Platform layer: page memory, whole-file reading and atomic writing, PNG
// output, the system font, threads, the headless window (client image and
// message queue) and the open-file chooser (its logic, the headless answer
// queue and the interactive chooser driven by queued messages).
#include <gtest/gtest.h>
#include <png.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_chooser.h"
#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace {

// A fresh directory under /tmp, removed with everything in it afterwards.
class TempDir {
 public:
  // mkdtemp rewrites the six X characters in place and creates the directory, so the pattern has
  // to be a writable array rather than a pointer to a literal.
  TempDir() {
    char pattern[] = "/tmp/taminel_platform_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    // Removing entries needs write permission on the directory that holds them, so the mode is put
    // back first in case a test ended while it was read-only.
    chmod(path_.c_str(), 0700);
    std::string command = "rm -rf '" + path_ + "'";
    if (system(command.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Creates or truncates the file. The stream is flushed and closed when it goes out of scope, so
// the content is in place when the function returns.
void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file that cannot be opened reads as an empty string, just like an empty file. Tests that
// expect empty content therefore also check the directory listing.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sorted because readdir promises no order, which lets callers compare with a literal list. A
// directory that cannot be opened gives an empty list.
std::vector<std::string> directoryNames(const std::string& path) {
  std::vector<std::string> names;
  DIR* listing = opendir(path.c_str());
  if (!listing) return names;
  while (struct dirent* item = readdir(listing))
    if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0) names.push_back(item->d_name);
  closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// Root reads and writes through permission bits, so those cases cannot fail.
bool permissionsBindUs() { return geteuid() != 0; }

// ---------------------------------------------------------------- memory

TEST(PageMemory, ZeroFilledPageAlignedAndWritable) {
  size_t pageSize = (size_t)sysconf(_SC_PAGESIZE);
  // The sizes sit on both sides of a page boundary: with 4096-byte pages they include 4095, 4096
  // and 4097, then 3 MiB for a block of many pages.
  for (size_t bytes : {size_t(1), size_t(16), pageSize - 1, pageSize, pageSize + 1, size_t(3) << 20}) {
    uint8_t* memory = (uint8_t*)pageAlloc(bytes);
    ASSERT_NE(memory, nullptr) << bytes;
    EXPECT_EQ((uintptr_t)memory % pageSize, 0u) << bytes;
    // Counting the bad bytes gives one failure per size instead of one per byte.
    size_t nonZero = 0;
    for (size_t i = 0; i < bytes; ++i) nonZero += memory[i] != 0;
    EXPECT_EQ(nonZero, 0u) << bytes;
    // Touches every requested byte, so a mapping that was a page too short would fault here.
    memset(memory, 0xAB, bytes);
    // The free call takes the same byte count as the allocation; callers have to remember it.
    pageFree(memory, bytes);
  }
}

TEST(PageMemory, FailHookFailsExactlyTheNthCall) {
  // The argument counts calls from now on: with 3, two calls succeed, the third returns null and
  // the fourth succeeds again.
  pageAllocFailAfter(3);
  void* first = pageAlloc(64);
  void* second = pageAlloc(64);
  void* third = pageAlloc(64);
  void* fourth = pageAlloc(64);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_NE(fourth, nullptr) << "the hook fires once";
  pageFree(first, 64);
  pageFree(second, 64);
  pageFree(fourth, 64);

  pageAllocFailAfter(1);
  EXPECT_EQ(pageAlloc(64), nullptr);

  // Armed for the second call, then cleared before any call is made. If 0 did not cancel the
  // countdown, b would come back null.
  pageAllocFailAfter(2);
  pageAllocFailAfter(0);
  void* a = pageAlloc(64);
  void* b = pageAlloc(64);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr) << "0 turns the hook off";
  pageFree(a, 64);
  pageFree(b, 64);
}

// ---------------------------------------------------------------- files

TEST(ReadWholeFile, RefusesWhatIsNotAReadableRegularFile) {
  TempDir dir;
  // Opening a fifo for reading normally waits for a writer. There is none here, so a reader that
  // opened it the blocking way would hang the test.
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string locked = dir.file("locked");
  writeText(locked, "secret");
  // Kept out of the table below because this case only holds when permission bits apply to the
  // process.
  chmod(locked.c_str(), 0);
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"directory", dir.path()},
      {"missing file", dir.file("missing")},
      {"fifo (must not block)", fifo},
      // Reports size 0 but delivers bytes: the file is longer than its size.
      {"file longer than its size", "/proc/self/status"},
  };
  for (const Case& c : cases) {
    // The non-null start value is never dereferenced. It proves that a failed read sets the
    // pointer to null instead of leaving it alone.
    uint8_t* data = (uint8_t*)1;
    size_t size = 99;
    EXPECT_FALSE(readWholeFile(c.path.c_str(), &data, &size)) << c.what;
    EXPECT_EQ(data, nullptr) << c.what;
  }
  if (permissionsBindUs()) {
    uint8_t* data = (uint8_t*)1;
    size_t size = 99;
    EXPECT_FALSE(readWholeFile(locked.c_str(), &data, &size));
    EXPECT_EQ(data, nullptr);
  }
}

TEST(ReadWholeFile, ReadsContentWithSixteenSpareZeroBytes) {
  TempDir dir;
  std::string content;
  // Since 7 is odd, the bytes run through all 256 values, zero included: i = 73 gives 512, which
  // is stored as 0. A reader that stopped at a zero byte would fail, and 70000 bytes also goes
  // past 65536.
  for (int i = 0; i < 70000; ++i) content += (char)(i * 7 + 1);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"empty", ""}, {"small", "abc"}, {"large", content}};
  for (const Case& c : cases) {
    writeText(dir.file(c.name), c.bytes);
    uint8_t* data = nullptr;
    // Starts at 99 so that the empty file shows the size really being set to 0.
    size_t size = 99;
    ASSERT_TRUE(readWholeFile(dir.file(c.name).c_str(), &data, &size)) << c.name;
    // Even an empty file yields a buffer, because the spare bytes still need room.
    ASSERT_NE(data, nullptr) << c.name;
    ASSERT_EQ(size, c.bytes.size()) << c.name;
    EXPECT_EQ(memcmp(data, c.bytes.data(), size), 0) << c.name;
    // The zero bytes lie beyond the reported size. For "abc" the size is 3 and bytes 3 to 18 are
    // zero.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(data[size + i], 0) << c.name << " spare byte " << i;
    // The block belongs to the caller and is freed at its full length, spare bytes included.
    pageFree(data, size + 16);
  }
}

TEST(ReadWholeFile, FailsCleanlyWhenMemoryRunsOut) {
  TempDir dir;
  writeText(dir.file("f"), "content");
  // Makes the first page allocation inside the read fail. The hook fires once, so it is used up by
  // that call and does not reach later tests.
  pageAllocFailAfter(1);
  uint8_t* data = (uint8_t*)1;
  size_t size = 99;
  EXPECT_FALSE(readWholeFile(dir.file("f").c_str(), &data, &size));
  EXPECT_EQ(data, nullptr);
}

TEST(WriteWholeFile, CreatesAndReplacesLeavingNoTemporary) {
  TempDir dir;
  std::string target = dir.file("out.bin");
  ASSERT_TRUE(writeWholeFile(target.c_str(), "first", 5));
  EXPECT_EQ(readText(target), "first");
  // Longer than the first content, and followed by an empty write, so both growing and shrinking
  // are covered. Writing zero bytes counts as success.
  ASSERT_TRUE(writeWholeFile(target.c_str(), "second!", 7));
  EXPECT_EQ(readText(target), "second!");
  ASSERT_TRUE(writeWholeFile(target.c_str(), "", 0));
  EXPECT_EQ(readText(target), "");
  // Shows two things at once: no temporary name is left, and out.bin exists, which the empty read
  // above cannot tell from a missing file.
  EXPECT_EQ(directoryNames(dir.path()), std::vector<std::string>{"out.bin"});
}

TEST(WriteWholeFile, FailedRenameLeavesTargetAndNoTemporary) {
  TempDir dir;
  // A directory cannot be replaced by a file.
  std::string target = dir.file("folder");
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  // The file inside makes the directory non-empty and shows afterwards that its content was not
  // touched.
  writeText(target + "/inside", "kept");
  EXPECT_FALSE(writeWholeFile(target.c_str(), "new", 3));
  EXPECT_EQ(readText(target + "/inside"), "kept");
  EXPECT_EQ(directoryNames(dir.path()), std::vector<std::string>{"folder"});
  // A directory that does not exist.
  EXPECT_FALSE(writeWholeFile(dir.file("none/file").c_str(), "new", 3));
}

TEST(WriteWholeFile, UnwritableDirectoryLeavesOldFile) {
  if (!permissionsBindUs()) GTEST_SKIP() << "root writes into read-only directories";
  TempDir dir;
  std::string target = dir.file("old.txt");
  writeText(target, "old content");
  // Mode 0500 still allows listing and opening files but not creating names. The old file itself
  // stays writable, so the expected failure shows that the new content needs a new directory entry
  // first.
  chmod(dir.path().c_str(), 0500);
  EXPECT_FALSE(writeWholeFile(target.c_str(), "new", 3));
  // Write access comes back before the checks, so the directory can be removed however they turn
  // out.
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(readText(target), "old content");
  EXPECT_EQ(directoryNames(dir.path()), std::vector<std::string>{"old.txt"});
}

TEST(WriteWholeFile, FailedWriteLeavesOldFileAndNoTemporary) {
  TempDir dir;
  std::string target = dir.file("old.txt");
  writeText(target, "old content");
  // A file-size limit makes the write itself fail, even for root.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered, which lets the process raise it again without privileges. The
  // 5000-byte buffer crosses it partway through.
  small.rlim_cur = 1000;
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write call returns an error instead.
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<char> big(5000, 'x');
  // The result is only stored here. The limit applies to the whole process, so it and the signal
  // handler are restored before any expectation can write output.
  bool written = writeWholeFile(target.c_str(), big.data(), big.size());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(readText(target), "old content");
  EXPECT_EQ(directoryNames(dir.path()), std::vector<std::string>{"old.txt"});
}

// ---------------------------------------------------------------- PNG

TEST(WritePng, RoundTripsRgbPixelsWithStride) {
  TempDir dir;
  // The stride is two pixels wider than the image, so row 1 starts at index 9, not 7. The padding
  // holds generated values too, so a writer that ignored the stride would produce wrong pixels.
  const int width = 7, height = 5, stride = 9;
  std::vector<uint32_t> pixels(stride * height);
  // A fixed seed and arithmetic that wraps at 32 bits give the same pixels in every run.
  uint32_t state = 12345;
  for (uint32_t& p : pixels) {
    state = state * 1103515245u + 12345u;
    p = state;  // the top byte must be ignored
  }
  std::string path = dir.file("image.png");
  ASSERT_TRUE(writePng(path.c_str(), pixels.data(), width, height, stride));

  png_image image;
  // The simplified libpng interface requires a zeroed structure with the version filled in before
  // the first call.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // At this point the fields describe the file itself, so the format check covers what was
  // written, not what the test asks for.
  EXPECT_EQ(image.width, (png_uint_32)width);
  EXPECT_EQ(image.height, (png_uint_32)height);
  EXPECT_EQ(image.format, (png_uint_32)PNG_FORMAT_RGB) << "8-bit RGB without alpha";
  // From here on the format is the one requested for the output. PNG_IMAGE_SIZE depends on it, so
  // it is set before the buffer is sized: 7 * 5 * 3 = 105 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which is why the index below uses width and not
  // stride.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[y * stride + x];
      const uint8_t* rgb = &decoded[(y * width + x) * 3];
      // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: the bytes 1, 2, 3 become
      // 0x010203.
      uint32_t back = (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
      ASSERT_EQ(back, p & 0xFFFFFF) << x << "," << y;
    }
}

TEST(WritePng, RefusesBadImagesAndUnwritablePaths) {
  uint32_t pixel = 0;
  TempDir dir;
  EXPECT_FALSE(writePng(dir.file("a.png").c_str(), &pixel, 0, 1, 1));
  EXPECT_FALSE(writePng(dir.file("b.png").c_str(), &pixel, 2, 1, 1)) << "stride below width";
  EXPECT_FALSE(writePng(dir.file("none/c.png").c_str(), &pixel, 1, 1, 1));
  // A refused image must not leave an empty or partial file behind.
  EXPECT_TRUE(directoryNames(dir.path()).empty());
}

// ---------------------------------------------------------------- font

bool glyphEmpty(unsigned char code) {
  // A glyph is sixteen rows of one byte each, so it is empty exactly when all sixteen bytes are
  // zero.
  for (int row = 0; row < 16; ++row)
    if (systemFont[code][row]) return false;
  return true;
}

TEST(SystemFont, GlyphsByLatin1Code) {
  EXPECT_FALSE(glyphEmpty('A'));
  EXPECT_FALSE(glyphEmpty('z'));
  EXPECT_FALSE(glyphEmpty('~'));
  EXPECT_TRUE(glyphEmpty(' '));
  EXPECT_TRUE(glyphEmpty(0xA0)) << "no-break space";
  // Latin-1 letters come from the Unicode table, not from the font's order.
  EXPECT_FALSE(glyphEmpty(0xE9));
  // The accented letter must differ from the plain e, which rules out a table that falls back to
  // the base letter.
  EXPECT_NE(memcmp(systemFont[0xE9], systemFont['e'], 16), 0);
  EXPECT_NE(memcmp(systemFont['A'], systemFont['B'], 16), 0);
}

// ---------------------------------------------------------------- threads

struct ThreadProbe {
  // Set last by the thread, so a value of 1 also means that the affinity has been recorded.
  std::atomic<int> ran{0};
  cpu_set_t affinity;
};

// Runs on the new thread and records the mask it finds itself with. The affinity field needs no
// lock because the test reads it only after joining.
void probeEntry(void* argument) {
  ThreadProbe* probe = (ThreadProbe*)argument;
  CPU_ZERO(&probe->affinity);
  pthread_getaffinity_np(pthread_self(), sizeof probe->affinity, &probe->affinity);
  probe->ran = 1;
}

TEST(PlatformThreads, PinsWhenPossibleAndRunsUnpinnedOtherwise) {
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  // The mask of the test's own thread is the reference for both halves of the test: unpinned
  // threads must match it, and the pinned one takes its processor from it.
  cpu_set_t ours;
  CPU_ZERO(&ours);
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof ours, &ours), 0);
  EXPECT_GE(platformProcessorCount(), 1);
  // The count follows the affinity mask, not the machine: a process restricted to 2 of 8
  // processors must get 2.
  EXPECT_EQ(platformProcessorCount(), CPU_COUNT(&ours));

  // Processors the machine does not have (the second one of a one-processor
  // machine among them): the thread still runs, with the caller's affinity.
  for (int cpu : {-1, (int)online, (int)online + 1, 100000}) {
    // Indexes start at 0, so with 4 processors online the loop tries 4 and 5, both past the end.
    // 100000 is also beyond the 1024 processors a glibc cpu_set_t can hold.
    ThreadProbe probe;
    uintptr_t handle = platformStartThread(probeEntry, &probe, cpu);
    ASSERT_NE(handle, 0u) << cpu;
    platformJoinThread(handle);
    EXPECT_EQ(probe.ran, 1) << cpu;
    // A new thread inherits the mask of its creator, so an equal mask means that no pinning took
    // place.
    EXPECT_TRUE(CPU_EQUAL(&probe.affinity, &ours)) << "cpu " << cpu << " must leave the thread unpinned";
  }

  // A processor this process may use: the thread runs on it alone.
  int allowed = -1;
  // Searches the mask instead of assuming processor 0, which a restricted process may not be
  // allowed to use.
  for (int cpu = 0; cpu < online && allowed < 0; ++cpu)
    if (CPU_ISSET(cpu, &ours)) allowed = cpu;
  ASSERT_GE(allowed, 0);
  ThreadProbe probe;
  uintptr_t handle = platformStartThread(probeEntry, &probe, allowed);
  ASSERT_NE(handle, 0u);
  platformJoinThread(handle);
  EXPECT_EQ(probe.ran, 1);
  EXPECT_EQ(CPU_COUNT(&probe.affinity), 1);
  EXPECT_TRUE(CPU_ISSET(allowed, &probe.affinity));
}

// ---------------------------------------------------------------- headless window

class PlatformHeadless : public ::testing::Test {
 protected:
  // Each test starts from a shut-down platform that is then initialised again, so nothing queued
  // earlier can leak in. The answer source is saved and cleared because it is a global shared by
  // all tests.
  void SetUp() override {
    savedSource = platformChooserAnswerSource;
    platformChooserAnswerSource = nullptr;
    platformShutdown();  // whatever an earlier test left: window, messages, answers
    PlatformOptions options;
    options.headless = true;
    int width = 0, height = 0;
    ASSERT_TRUE(platformInit(options, &width, &height));
    // No screen size was set in the options, so these are the defaults of the headless desktop.
    EXPECT_EQ(width, 1366);
    EXPECT_EQ(height, 768);
  }
  void TearDown() override {
    platformShutdown();
    platformChooserAnswerSource = savedSource;
  }
  bool (*savedSource)() = nullptr;

  // Peeking also removes the message, which is what ends the loop. Tests use this both to inspect
  // what is queued and to throw it away.
  static std::vector<PlatformMessage> drain() {
    std::vector<PlatformMessage> messages;
    PlatformMessage m;
    while (platformPeekMessage(&m)) messages.push_back(m);
    return messages;
  }
};

TEST_F(PlatformHeadless, DesktopSizeFromOptions) {
  PlatformOptions options;
  options.headless = true;
  options.screenWidth = 1280;
  options.screenHeight = 1024;
  int width = 0, height = 0;
  // The fixture has already initialised the platform with the default size; a second call with
  // other options must report the new size.
  ASSERT_TRUE(platformInit(options, &width, &height));
  EXPECT_TRUE(platformIsHeadless());
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1024);
}

TEST_F(PlatformHeadless, ShowImageClipsToTheClientArea) {
  const int W = 20, H = 12;
  ASSERT_TRUE(platformCreateWindow("test", W, H));
  ASSERT_EQ(platformClientWidth(), W);
  ASSERT_EQ(platformClientHeight(), H);
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(platformClientPixels()[i], 0u) << "black at start";

  // A 6 x 5 image with stride 8, shown at positions that cut every side.
  const int iw = 6, ih = 5, stride = 8;
  std::vector<uint32_t> image(stride * ih);
  // Each of the 40 values is distinct and non-zero and fits in 24 bits (the last is 0x285078), so
  // a pixel from the wrong place, or from the two padding columns, shows up.
  for (int i = 0; i < stride * ih; ++i) image[i] = 0x010203u * (uint32_t)(i + 1);
  std::vector<uint32_t> expected(W * H, 0);
  // On the 20 x 12 client area, (-3,-2) and (17,9) each leave a 3 x 3 corner, (8,-4) leaves one
  // row, (-5,10) leaves one column of two pixels, and (7,3) fits whole. The last three positions
  // lie completely outside and must change nothing.
  struct Spot {
    int x, y;
  } spots[] = {{-3, -2}, {17, 9}, {8, -4}, {-5, 10}, {7, 3}, {-10, 0}, {20, 0}, {0, 12}};
  for (const Spot& s : spots) {
    platformShowImage(image.data(), stride, s.x, s.y, iw, ih);
    // Builds the expected picture one pixel at a time with a plain bounds test. It is not cleared
    // between positions, so earlier images must survive wherever a later one does not cover them.
    for (int y = 0; y < ih; ++y)
      for (int x = 0; x < iw; ++x)
        if (s.x + x >= 0 && s.x + x < W && s.y + y >= 0 && s.y + y < H)
          expected[(s.y + y) * W + s.x + x] = image[y * stride + x];
    for (int i = 0; i < W * H; ++i)
      ASSERT_EQ(platformClientPixels()[i], expected[i]) << "after (" << s.x << "," << s.y << ") at " << i;
  }
}

TEST_F(PlatformHeadless, DrawTextIsWhiteOnBlackCellsClipped) {
  const int W = 20, H = 20;
  ASSERT_TRUE(platformCreateWindow("test", W, H));
  // Grey is neither of the two text colours, so the black background of a cell can be told from
  // pixels that were not drawn.
  std::vector<uint32_t> grey(W * H, 0x808080);
  platformShowImage(grey.data(), W, 0, 0, W, H);
  platformDrawText(-3, 6, "AB", 2);  // 'A' cut on the left, 'B' cut at the bottom and right
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int cellX = x + 3, row = y - 6;
      uint32_t want = 0x808080;
      // Cells are 8 wide and 16 high. From x = -3, 'A' covers columns -3 to 4 and 'B' columns 5 to
      // 12; from y = 6, only rows 0 to 13 of the 16 fit in the window.
      if (row >= 0 && row < 16 && cellX < 16) {
        unsigned char c = cellX < 8 ? 'A' : 'B';
        // The top bit of a row byte is the leftmost pixel: at x = 0, cellX is 3 and the tested bit
        // is 0x80 >> 3 = 0x10.
        want = (systemFont[c][row] & (0x80 >> (cellX % 8))) ? 0xFFFFFF : 0x000000;
      }
      ASSERT_EQ(platformClientPixels()[y * W + x], want) << x << "," << y;
    }
}

TEST_F(PlatformHeadless, MessageQueueIsFifoWithOnePendingPaint) {
  ASSERT_TRUE(platformCreateWindow("test", 8, 8));
  platformPostMessage({messageKeyDown, 0x41, 0});
  platformInvalidate();
  // The negative x checks that packed coordinates come back signed.
  platformPostMessage({messageLeftDown, 1, packPoint(-2, 300)});
  platformInvalidate();  // a paint is already queued
  platformPostQuit(7);
  EXPECT_TRUE(platformMessagePending());
  std::vector<PlatformMessage> got = drain();
  EXPECT_FALSE(platformMessagePending());
  // Five calls leave four messages, because the second invalidation adds nothing. The paint keeps
  // the place of the first one, between the key and the button.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].kind, messageKeyDown);
  EXPECT_EQ(got[1].kind, messagePaint);
  EXPECT_EQ(got[2].kind, messageLeftDown);
  EXPECT_EQ(messageX(got[2]), -2);
  EXPECT_EQ(messageY(got[2]), 300);
  EXPECT_EQ(got[3].kind, messageQuit);
  EXPECT_EQ(got[3].first, 7u);
  // Posted mouse moves are all kept (a script's drag steps are exact).
  platformPostMessage({messageMouseMove, 0, packPoint(1, 1)});
  platformPostMessage({messageMouseMove, 0, packPoint(2, 2)});
  EXPECT_EQ(drain().size(), 2u);
  PlatformMessage waited;
  // Posted before the wait, so the wait has a message to return.
  platformPostMessage({messageChar, 'x', 0});
  platformWaitMessage(&waited);
  EXPECT_EQ(waited.kind, messageChar);
}

TEST_F(PlatformHeadless, WindowInputFoldsMovesAndWheelNotches) {
  ASSERT_TRUE(platformCreateWindow("test", 8, 8));
  const uint32_t here = packPoint(5, 6), there = packPoint(7, 6);
  // This entry point folds messages, unlike platformPostMessage, which keeps every move in the
  // test above. Seven inputs come out as five.
  queueInputMessage({messageMouseMove, 0, packPoint(1, 1)});
  queueInputMessage({messageMouseMove, 0, here});         // replaces the first move
  queueInputMessage({messageMouseWheel, 2, here});
  queueInputMessage({messageMouseWheel, (uint32_t)-3, here});  // adds up: -1
  queueInputMessage({messageMouseWheel, 1, there});        // elsewhere: its own message
  queueInputMessage({messageLeftDown, 1, there});
  queueInputMessage({messageMouseWheel, 4, there});        // not folded across the press
  const std::vector<PlatformMessage> got = drain();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].kind, messageMouseMove);
  EXPECT_EQ(got[0].second, here);
  EXPECT_EQ(got[1].kind, messageMouseWheel);
  // The wheel amount travels in an unsigned field: -3 is stored as 0xFFFFFFFD, and adding 2 gives
  // 0xFFFFFFFF, which reads as -1 after the cast.
  EXPECT_EQ((int32_t)got[1].first, -1);
  EXPECT_EQ(got[2].second, there);
  EXPECT_EQ((int32_t)got[2].first, 1);
  EXPECT_EQ(got[3].kind, messageLeftDown);
  EXPECT_EQ((int32_t)got[4].first, 4);
}

TEST_F(PlatformHeadless, MessageBoxPrintsOnStandardError) {
  testing::internal::CaptureStderr();
  platformMessageBox("Memory fail.");
  // The chooser tests below compare their captured output with this same prefix and line end.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n");
}

// ---------------------------------------------------------------- chooser logic

TEST(ChooserLogic, PatternMatching) {
  // The table fixes these rules: case is ignored, semicolons separate alternatives, ? stands for
  // exactly one character, and the whole name must match. "*.*" also accepts a name without a dot,
  // while "*.3ds" needs the dot and so rejects "3ds".
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.3ds", "teapot.3ds", true},     {"*.3ds", "TEAPOT.3DS", true}, {"*.3ds", "teapot.3ds.bak", false},
      {"*.3ds", "teapot.asc", false},    {"*.3ds", "3ds", false},       {"*.asc", "a.AsC", true},
      {"*.*", "README", true},           {"*.*", "a.b.c", true},        {"*", "anything", true},
      {"*.3ds;*.asc", "x.asc", true},    {"*.3ds;*.asc", "x.raw", false}, {"?.raw", "a.raw", true},
      {"?.raw", "ab.raw", false},        {"a*b*c", "aXXbYYc", true},   {"a*b*c", "aXXcYYb", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chooserPatternMatches(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST(ChooserLogic, ListingOrder) {
  std::vector<ChooserEntry> entries = {
      {"zeta.3ds", false}, {"Beta", true}, {"alpha.3ds", false}, {"..", true}, {"alpha", true}, {"Alpha.3ds", false},
  };
  chooserSortEntries(&entries);
  std::vector<std::string> names;
  for (const ChooserEntry& e : entries) names.push_back(e.name);
  // The parent comes first, then directories, then files, each group ordered without regard to
  // case. Names equal but for case put the capital first; the input has those two the other way
  // round, so a stable sort that merely ignored case would fail.
  EXPECT_EQ(names, (std::vector<std::string>{"..", "alpha", "Beta", "Alpha.3ds", "alpha.3ds", "zeta.3ds"}));
}

TEST(ChooserLogic, ReadDirectoryFiltersFilesButListsAllDirectories) {
  TempDir dir;
  for (const char* name : {"b.3ds", "A.3DS", "c.asc", "notes.txt", ".hidden.3ds"}) writeText(dir.file(name), "x");
  mkdir(dir.file("sub").c_str(), 0700);
  mkdir(dir.file("Models").c_str(), 0700);
  // A link to a directory must be listed as a directory, so the entry type has to come from the
  // link's target.
  ASSERT_EQ(symlink(dir.file("sub").c_str(), dir.file("link").c_str()), 0);
  std::vector<ChooserEntry> entries;
  ASSERT_TRUE(chooserReadDirectory(dir.path(), "*.3ds", &entries));
  std::vector<std::string> names;
  for (const ChooserEntry& e : entries) names.push_back(e.name + (e.directory ? "/" : ""));
  // Directories appear whatever the pattern is. The hidden file is left out although its name ends
  // in .3ds.
  EXPECT_EQ(names, (std::vector<std::string>{"../", "link/", "Models/", "sub/", "A.3DS", "b.3ds"}));

  EXPECT_FALSE(chooserReadDirectory(dir.file("missing"), "*.*", &entries));
  // The vector still held six entries from the successful call. A failed read replaces them with
  // the parent alone, so there is still a way out of the directory.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "..");
  ASSERT_TRUE(chooserReadDirectory("/", "*.*", &entries));
  for (const ChooserEntry& e : entries) EXPECT_NE(e.name, "..") << "the root has no parent";
}

TEST(ChooserLogic, PathJoiningAndLength) {
  // An absolute name replaces the directory, "." and ".." and doubled slashes are resolved, and a
  // trailing slash is dropped. Going up from the root stays at the root.
  struct Case {
    const char* directory;
    const char* name;
    const char* joined;
  } cases[] = {
      {"/home/u", "a.3ds", "/home/u/a.3ds"}, {"/home/u", "..", "/home"},         {"/", "..", "/"},
      {"/home/u", "../v/./b.asc", "/home/v/b.asc"}, {"/home/u", "/etc//x", "/etc/x"}, {"/home/u/", "sub/", "/home/u/sub"},
      {"/", "a", "/a"},
  };
  for (const Case& c : cases) EXPECT_EQ(chooserJoinPath(c.directory, c.name), c.joined) << c.directory << " + " << c.name;
  EXPECT_EQ(chooserParentDirectory("/home/u"), "/home");
  EXPECT_EQ(chooserParentDirectory("/"), "/");
  EXPECT_EQ(chooserBaseName("/home/u"), "u");
  EXPECT_EQ(chooserBaseName("/"), "");

  // 259 characters plus the terminator fill a capacity of 260 exactly.
  std::string path(259, 'p');
  EXPECT_TRUE(chooserPathFits(path, 260));
  path += 'p';
  EXPECT_FALSE(chooserPathFits(path, 260)) << "260 characters leave no room for the terminator";
}

TEST(ChooserLogic, StartPoint) {
  TempDir dir;
  writeText(dir.file("m.3ds"), "x");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // A remembered file splits into folder and name even if the file is gone, as long as the folder
  // exists. A remembered directory gives no name. With nothing remembered, or a missing folder,
  // the start is the working directory with an empty name.
  struct Case {
    std::string remembered, directory, name;
  } cases[] = {
      {"", cwd, ""},
      {dir.file("m.3ds"), dir.path(), "m.3ds"},
      {dir.file("gone.3ds"), dir.path(), "gone.3ds"},
      {dir.path(), dir.path(), ""},
      {dir.file("nodir/m.3ds"), cwd, ""},
  };
  for (const Case& c : cases) {
    std::string directory, name;
    chooserStartPoint(c.remembered.c_str(), &directory, &name);
    EXPECT_EQ(directory, c.directory) << c.remembered;
    EXPECT_EQ(name, c.name) << c.remembered;
  }
}

// ---------------------------------------------------------------- headless chooser

const FileFilter meshFilters[] = {
    {"3ds objects (*.3ds)", "*.3ds"}, {"asc objects (*.asc)", "*.asc"}, {"All files (*.*)", "*.*"}, {nullptr, nullptr}};

// The source hook is a plain function pointer without arguments, so its script and call counter
// have to be globals.
int answerSourceCalls = 0;
std::string answerSourceGives;
// Returning true means that an answer has just been queued for the chooser to take; false means
// there is none, which cancels. The word "none" in the script selects the second case.
bool answerSource() {
  ++answerSourceCalls;
  if (answerSourceGives == "none") return false;
  platformQueueChooserAnswer(answerSourceGives.c_str());
  return true;
}

TEST_F(PlatformHeadless, ChooserTakesQueuedAnswersInOrder) {
  // The buffer is both input and output: it changes only when a file is chosen, so after each
  // cancel it still holds the earlier path.
  char path[260] = "start.3ds";
  platformChooserAnswerSource = nullptr;
  platformQueueChooserAnswer("first.3ds");
  platformQueueChooserAnswer("");
  platformQueueChooserAnswer("third.asc");
  EXPECT_TRUE(platformChooseFile(path, 260, meshFilters));
  EXPECT_STREQ(path, "first.3ds");
  EXPECT_FALSE(platformChooseFile(path, 260, meshFilters)) << "an empty answer cancels";
  EXPECT_STREQ(path, "first.3ds");
  EXPECT_TRUE(platformChooseFile(path, 260, meshFilters));
  EXPECT_STREQ(path, "third.asc");
  EXPECT_FALSE(platformChooseFile(path, 260, meshFilters)) << "no answer and no source cancels";
}

TEST_F(PlatformHeadless, ChooserAsksTheSourceOnceWhenNothingIsQueued) {
  char path[260] = "";
  platformChooserAnswerSource = answerSource;
  answerSourceCalls = 0;
  answerSourceGives = "from/script.3ds";
  EXPECT_TRUE(platformChooseFile(path, 260, meshFilters));
  EXPECT_STREQ(path, "from/script.3ds");
  EXPECT_EQ(answerSourceCalls, 1);

  // A source that gives nothing is asked once and not again, so the chooser cannot loop on it.
  answerSourceCalls = 0;
  answerSourceGives = "none";
  EXPECT_FALSE(platformChooseFile(path, 260, meshFilters));
  EXPECT_EQ(answerSourceCalls, 1);
  platformChooserAnswerSource = nullptr;
}

TEST_F(PlatformHeadless, ChooserRefusesTooLongAnswers) {
  char path[16] = "kept";
  platformChooserAnswerSource = nullptr;
  platformQueueChooserAnswer("exactly16chars.x");  // 16 characters: no room for the terminator
  platformQueueChooserAnswer("fits15chars.3ds");
  testing::internal::CaptureStderr();
  // One call uses up both answers: the first is refused with a message and the chooser goes on to
  // the next.
  EXPECT_TRUE(platformChooseFile(path, 16, meshFilters));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Path too long.\n");
  EXPECT_STREQ(path, "fits15chars.3ds");
}

// The interactive chooser run on the headless backend, fed queued messages.
class PlatformChooser : public PlatformHeadless {
 protected:
  void SetUp() override {
    // The base setup comes first because it resets the platform, which would otherwise discard the
    // window created next.
    PlatformHeadless::SetUp();
    ASSERT_TRUE(platformCreateWindow("chooser", 640, 400));
    for (const char* name : {"b.3ds", "A.3DS", "c.asc", "notes.txt"}) writeText(dir.file(name), "x");
    mkdir(dir.file("sub").c_str(), 0700);
    writeText(dir.file("sub/inner.3ds"), "x");
  }
  static void key(uint32_t code) { platformPostMessage({messageKeyDown, code, 0}); }
  // Typing posts what the SDL backend sends: a key press, then the character.
  static void type(const char* text) {
    for (const char* c = text; *c; ++c) {
      // The same key code is posted whatever the letter is; the text comes from the character
      // message. The key press matters all the same, since characters before the first key are
      // ignored.
      key(0x41);
      // The cast through uint8_t keeps bytes above 127 from being sign-extended into a huge code.
      platformPostMessage({messageChar, (uint32_t)(uint8_t)*c, 0});
    }
  }
  // All input must be queued before this call, because nothing posts more while the chooser runs
  // and an empty queue cancels it.
  bool run(const std::string& remembered, int capacity = 260) {
    strcpy(path, remembered.c_str());
    return chooseFileInteractive(path, capacity, meshFilters);
  }
  // GoogleTest builds a new fixture object for every test, so each one gets its own directory.
  TempDir dir;
  char path[260];
};

// Listing of dir for "*.3ds": .., sub/, A.3DS, b.3ds; for "*.asc": .., sub/, c.asc.
TEST_F(PlatformChooser, KeysNavigateAndChoose) {
  // Each run starts in dir with b.3ds selected. Opening a directory selects its first entry: after
  // Backspace and Return lead out and back in, three Downs go from .. over sub and A.3DS to b.3ds.
  // Backspace goes up only while nothing is typed; after typed text it deletes the last character,
  // which turns "inner.3dx" into "inner.3d" before the s.
  struct Case {
    const char* what;
    // Lambdas without captures convert to plain function pointers. They can call key and type only
    // because those two are static.
    void (*keys)();
    const char* chosen;  // relative to dir; nullptr = cancelled
  } cases[] = {
      {"Return chooses the remembered file", [] { key(keyReturn); }, "b.3ds"},
      {"Up moves to the previous file", [] { key(keyUp); key(keyReturn); }, "A.3DS"},
      {"Tab filters *.asc", [] { key(keyTab); key(keyEnd); key(keyReturn); }, "c.asc"},
      {"Tab twice shows all files", [] { key(keyTab); key(keyTab); key(keyEnd); key(keyReturn); }, "notes.txt"},
      {"Return opens a directory", [] { key(keyHome); key(keyDown); key(keyReturn); key(keyEnd); key(keyReturn); },
       "sub/inner.3ds"},
      {"Backspace goes up, selecting where it came from",
       [] { key(keyBackspace); key(keyReturn); key(keyDown); key(keyDown); key(keyDown); key(keyReturn); }, "b.3ds"},
      {"Return on .. goes up", [] { key(keyHome); key(keyReturn); key(keyReturn); key(keyEnd); key(keyReturn); },
       "b.3ds"},
      {"a typed name is taken relative to the directory",
       [] { type("sub/inner.3dx"); key(keyBackspace); type("s"); key(keyReturn); }, "sub/inner.3ds"},
      {"a typed directory is opened", [] { type("sub"); key(keyReturn); key(keyEnd); key(keyReturn); },
       "sub/inner.3ds"},
      {"Escape cancels", [] { key(keyDown); key(keyEscape); }, nullptr},
      {"running out of messages cancels", [] { key(keyDown); }, nullptr},
  };
  for (const Case& c : cases) {
    // Discards what the previous run left in the queue, so that it cannot be taken as input for
    // this one.
    drain();
    c.keys();
    std::string remembered = dir.file("b.3ds");
    bool chosen = run(remembered);
    if (c.chosen) {
      EXPECT_TRUE(chosen) << c.what;
      EXPECT_EQ(std::string(path), dir.file(c.chosen)) << c.what;
    } else {
      EXPECT_FALSE(chosen) << c.what;
      // Cancelling must leave the caller's path as it was.
      EXPECT_EQ(std::string(path), remembered) << c.what;
    }
  }
}

TEST_F(PlatformChooser, CharactersBeforeTheFirstKeyAreIgnored) {
  // The character of the key that opened the chooser must not be typed.
  platformPostMessage({messageChar, 'm', 0});
  // Had the 'm' been taken as typed text, Return would act on that name instead of the selected
  // file.
  key(keyReturn);
  EXPECT_TRUE(run(dir.file("b.3ds")));
  EXPECT_EQ(std::string(path), dir.file("b.3ds"));
}

TEST_F(PlatformChooser, TooLongPathIsRefusedAndTheChooserStaysOpen) {
  std::string chosen = dir.file("b.3ds");
  // The script for the first run: Return is refused for b.3ds, Up moves to A.3DS, Return is
  // refused again, and then the empty queue cancels. That gives the two messages expected below.
  key(keyReturn);
  key(keyUp);
  key(keyReturn);
  testing::internal::CaptureStderr();
  // b.3ds fits exactly (one spare for the terminator); A.3DS is as long, so
  // both are refused with a capacity one smaller.
  EXPECT_FALSE(run(chosen, (int)chosen.size()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Path too long.\nmessage: Path too long.\n");
  key(keyReturn);
  EXPECT_TRUE(run(chosen, (int)chosen.size() + 1));
  EXPECT_EQ(std::string(path), chosen);
}

TEST_F(PlatformChooser, MissingTypedFileIsRefused) {
  type("nothing.3ds");
  key(keyReturn);
  // The refusal keeps the chooser open, so it takes an Escape to end it.
  key(keyEscape);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(run(dir.file("b.3ds")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: File not found.\n");
}

// The save mode: a name that need not exist, the filter's extension added
// to a bare name, a missing folder refused, and an existing file chosen only
// after "overwrite? Y/N" is answered Y (or Return).
TEST_F(PlatformChooser, SaveModeAsksBeforeOverwriting) {
  // The remembered name is the starting text and typing adds to it: "new" plus "/x" gives "new/x",
  // whose folder does not exist. With "sub" remembered the chooser starts inside that directory;
  // End selects inner.3ds, the first Return takes its name, the second asks and the third
  // confirms.
  struct Case {
    const char* what;
    const char* remembered;  // relative to dir
    void (*keys)();
    const char* chosen;  // nullptr = cancelled
    const char* message;
  } cases[] = {
      {"a bare new name takes the filter's extension", "new", [] { key(keyReturn); }, "new.3ds", ""},
      {"the next filter's extension", "new", [] { key(keyTab); key(keyReturn); }, "new.asc", ""},
      {"a name with an extension is kept", "new.stl", [] { key(keyReturn); }, "new.stl", ""},
      {"an existing file after Y", "b.3ds", [] { key(keyReturn); key('Y'); }, "b.3ds", ""},
      {"N goes back, Escape cancels", "b.3ds", [] { key(keyReturn); key('N'); key(keyEscape); }, nullptr, ""},
      {"Return on a listed file takes its name, then asks", "sub",
       [] { key(keyEnd); key(keyReturn); key(keyReturn); key(keyReturn); }, "sub/inner.3ds", ""},
      {"a missing folder is refused", "new", [] { type("/x"); key(keyReturn); key(keyEscape); }, nullptr,
       "message: No such folder.\n"},
  };
  for (const Case& c : cases) {
    drain();
    c.keys();
    std::strcpy(path, dir.file(c.remembered).c_str());
    testing::internal::CaptureStderr();
    // Called directly because the run helper does not pass the last argument, which turns on the
    // save mode.
    const bool chosen = chooseFileInteractive(path, 260, meshFilters, true);
    // Compared for every case, so an unexpected message fails the cases that list an empty string.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
    EXPECT_EQ(chosen, c.chosen != nullptr) << c.what;
    if (c.chosen) EXPECT_EQ(std::string(path), dir.file(c.chosen)) << c.what;
  }
}

TEST_F(PlatformChooser, DestroyCancelsAndIsPostedAgain) {
  drain();
  key(keyDown);
  platformPostMessage({messageDestroy, 0, 0});
  key(keyReturn);  // after the destroy: for the shell, not the chooser
  EXPECT_FALSE(run(dir.file("b.3ds")));
  std::vector<PlatformMessage> left = drain();
  // Only the Down key is used up. The destroy message goes back to the end of the queue, behind
  // the Return that was already waiting, and the repaint request follows it.
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].kind, messageKeyDown);
  EXPECT_EQ(left[1].kind, messageDestroy);
  EXPECT_EQ(left[2].kind, messagePaint);
}

TEST_F(PlatformChooser, DrawsWhileOpenAndRestoresThePictureAfter) {
  std::vector<uint32_t> picture(640 * 400);
  // Neighbouring pixels differ, so even a small area that was not restored, or was shifted, would
  // show in the comparison.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = (uint32_t)(i * 2654435761u) & 0xFFFFFF;
  platformShowImage(picture.data(), 640, 0, 0, 640, 400);
  // Empties the queue so that the count at the end covers only what this run leaves behind.
  drain();
  // A paint while open is served by the chooser itself, not handed on.
  platformPostMessage({messagePaint, 0, 0});
  key(keyEscape);
  EXPECT_FALSE(run(dir.file("b.3ds")));
  EXPECT_EQ(memcmp(platformClientPixels(), picture.data(), picture.size() * 4), 0);
  std::vector<PlatformMessage> left = drain();
  // The posted paint was consumed while the chooser was open, so the one left is the request made
  // on closing.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].kind, messagePaint) << "the shell is asked to repaint";
}

}  // namespace
