// The documentation pictures: the contact-sheet and window-legend tools on
// made-up window shots, and scripts/gallery.sh end to end on a small mesh.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "render/draw_text.h"
#include "tests/test_support.h"
#include "tools/png_image.h"

namespace {

// Both paths come from macros given at build time, so the tests run the built programs as separate
// processes and see just their exit codes, error text and output files.
const std::string contactSheet = TAMINEL_CONTACT_SHEET;
const std::string windowLegend = TAMINEL_WINDOW_LEGEND;

// A 864 x 668 desktop: a 432 x 568 viewport at (0, 30) in a 864 x 698 shot.
constexpr int shotWidth = 864, shotHeight = 698;
// The viewport takes rows 30 to 597 of the shot, which leaves 100 rows below it. The expected tile
// sizes and part rectangles below are worked out from these two numbers.
constexpr int viewW = 432, viewH = 568;

// A shot with noise everywhere, different for each seed, so every copied or
// averaged pixel can be told from its neighbours.
PngImage makeShot(uint32_t seed) {
  PngImage shot;
  shot.width = shotWidth;
  shot.height = shotHeight;
  shot.pixels.resize((size_t)shotWidth * shotHeight);
  // The same seed gives the same shot on every run, because unsigned overflow wraps in a defined
  // way.
  uint32_t state = seed * 2654435761u + 1;
  for (uint32_t& p : shot.pixels) {
    state = state * 1664525u + 1013904223u;
    // The shift leaves the top byte 0, so a pixel is a plain 0xRRGGBB value that can be compared
    // whole with referenceMean's result. It also drops the generator's low bits, which repeat
    // soonest.
    p = state >> 8;
  }
  return shot;
}

std::string writeShot(const std::string& dir, const std::string& name, const PngImage& shot) {
  const std::string path = dir + "/" + name;
  // EXPECT is used because gtest's ASSERT macros return without a value and so don't compile in a
  // function that returns one. After a failure the caller still gets the path and runs on.
  EXPECT_TRUE(writePng(path.c_str(), shot.pixels.data(), shot.width, shot.height, shot.width));
  return path;
}

PngImage readBack(const std::string& path) {
  PngImage image;
  std::string error;
  // On failure the image may hold no pixels, so callers assert its width and height before they
  // index into it.
  EXPECT_TRUE(readPngImage(path.c_str(), &image, &error)) << error;
  return image;
}

// Reference version of one tile pixel: the rounded mean of each channel over
// the shrink x shrink block.
uint32_t referenceMean(const PngImage& shot, int x, int y, int shrink) {
  uint32_t r = 0, g = 0, b = 0;
  for (int dy = 0; dy < shrink; ++dy)
    for (int dx = 0; dx < shrink; ++dx) {
      // The 30 skips the rows above the viewport. Tile pixel (2, 1) at shrink 3 averages shot
      // columns 6 to 8 and rows 33 to 35.
      const uint32_t p = shot.pixels[(size_t)(30 + y * shrink + dy) * shot.width + x * shrink + dx];
      r += p >> 16 & 0xFF, g += p >> 8 & 0xFF, b += p & 0xFF;
    }
  const uint32_t n = (uint32_t)(shrink * shrink);
  // Adding n / 2 before the division rounds to nearest. With shrink 3, n is 9 and 4 is added: a
  // sum of 13 gives 17 / 9 = 1, a sum of 14 gives 18 / 9 = 2. With shrink 1 nothing is added and
  // the pixel comes back unchanged.
  return (r + n / 2) / n << 16 | (g + n / 2) / n << 8 | (b + n / 2) / n;
}

// The label strip: the number in two cells, then the shot's 36 name cells
// from (10, 10), cut at the tile's edge.
std::vector<uint32_t> referenceLabel(const PngImage& shot, int mode, int tileWidth) {
  std::vector<uint32_t> label((size_t)tileWidth * 20, 0);
  char number[4];
  // The width of 2 puts a space before a one-digit mode, so the number fills both cells either
  // way.
  std::snprintf(number, sizeof number, "%2d", mode);
  drawText(2, 2, label.data(), tileWidth, 20, number);
  // The 36 cells are 8 pixels wide, 288 in all, so the whole name needs a tile of 22 + 288 = 310
  // pixels. At shrink 7 the tile is 432 / 7 = 61 wide and 39 name columns remain.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 288 && 22 + x < tileWidth; ++x)
      label[(size_t)(2 + y) * tileWidth + 22 + x] = shot.pixels[(size_t)(10 + y) * shot.width + 10 + x];
  return label;
}

}  // namespace

TEST(DocImages, ContactSheetPutsEachViewportUnderItsLabel) {
  struct Case {
    int columns, shrink;
    std::vector<int> modes;
  };
  const Case cases[] = {
      {4, 3, {0, 22}},      // one row, fewer tiles than columns; 568 rows leave one over
      {2, 2, {5, 7, 13}},   // a second row partly filled
      {1, 1, {9}},          // full size: the whole name fits
      {3, 7, {1, 2, 3, 4}}, // label cut short by a narrow tile
  };
  const std::string dir = makeTempDir("contact_sheet");
  for (const Case& c : cases) {
    // Options come first, then the sheet's path, then one mode=path pair per shot. The pairs'
    // order matters: the check below expects shot i at place i.
    std::vector<std::string> arguments = {"--columns", std::to_string(c.columns), "--shrink",
                                          std::to_string(c.shrink), dir + "/sheet.png"};
    std::vector<PngImage> shots;
    for (int mode : c.modes) {
      // The seed mixes mode and shrink, so a tile taken from the wrong shot, or a sheet left by
      // the previous case under the same name, would not match.
      shots.push_back(makeShot((uint32_t)mode + 100 * (uint32_t)c.shrink));
      arguments.push_back(std::to_string(mode) + "=" +
                          writeShot(dir, "shot" + std::to_string(mode) + ".png", shots.back()));
    }
    const ProgramRun run = runProgram(contactSheet, arguments, "");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const PngImage sheet = readBack(dir + "/sheet.png");

    const int tileW = viewW / c.shrink, tileH = viewH / c.shrink, n = (int)c.modes.size();
    // The sheet is no wider than its tiles need, and the row count rounds up. Three tiles in 2
    // columns at shrink 2 give used = 2 and rows = (3 + 1) / 2 = 2, so a sheet of 6 + 2 * 222 =
    // 450 by 6 + 2 * 310 = 626.
    const int used = n < c.columns ? n : c.columns, rows = (n + c.columns - 1) / c.columns;
    // The size checks must stop the test on failure, since the loops below index the sheet by
    // these dimensions.
    ASSERT_EQ(sheet.width, 6 + used * (tileW + 6)) << "columns " << c.columns << " shrink " << c.shrink;
    ASSERT_EQ(sheet.height, 6 + rows * (20 + tileH + 6));
    // Mismatches are counted and reported once per case, as an EXPECT on each pixel could print
    // many thousands of lines.
    int wrong = 0;
    for (int i = 0; i < n; ++i) {
      // % and / bind as tightly as * and go left to right, so these are (i % columns) and (i /
      // columns) times the step. Tile 2 of 2 columns at shrink 2 starts at (6, 316).
      const int left = 6 + i % c.columns * (tileW + 6), top = 6 + i / c.columns * (20 + tileH + 6);
      const std::vector<uint32_t> label = referenceLabel(shots[i], c.modes[i], tileW);
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < tileW; ++x)
          wrong += sheet.pixels[(size_t)(top + y) * sheet.width + left + x] != label[(size_t)y * tileW + x];
      for (int y = 0; y < tileH; ++y)
        for (int x = 0; x < tileW; ++x)
          wrong += sheet.pixels[(size_t)(top + 20 + y) * sheet.width + left + x] !=
                   referenceMean(shots[i], x, y, c.shrink);
    }
    EXPECT_EQ(wrong, 0) << "columns " << c.columns << " shrink " << c.shrink;
    // Gaps and the unused places keep the sheet's background.
    EXPECT_EQ(sheet.pixels[0], 0x303030u);
    EXPECT_EQ(sheet.pixels.back(), 0x303030u);
  }
}

TEST(DocImages, WindowLegendOutlinesThePartsAndKeepsTheRest) {
  const std::string dir = makeTempDir("window_legend");
  const PngImage shot = makeShot(7);
  const ProgramRun run = runProgram(windowLegend, {writeShot(dir, "shot.png", shot), dir + "/legend.png"}, "");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const PngImage out = readBack(dir + "/legend.png");
  ASSERT_EQ(out.width, shotWidth);
  // The legend strip goes below the shot: 8 rows of gap, six lines of 20 and 4 rows at the end,
  // 830 rows in all.
  ASSERT_EQ(out.height, shotHeight + 8 + 6 * 20 + 4);

  // Each part: its four sides in one colour, distinct from the others'.
  struct Part {
    int x, y, w, h;
  };
  // The order is that of the legend lines checked at the end. The rectangles don't overlap, so one
  // part's outline can't paint over a pixel sampled for another. The viewport and the placement
  // editor both end at row 598.
  const Part parts[] = {
      {0, 30, viewW, viewH},        // viewport
      {0, 0, viewW, 30},            // mode name and progress line
      {viewW, 0, 400, 250},         // panel
      {shotWidth - 30, 0, 20, 250}, // scroll indicator
      {viewW, 252, 400, 140},       // statistics
      {viewW, 392, 400, 198 + 400 - 392}, // the placement editor below the statistics
  };
  std::vector<uint32_t> colours;
  std::vector<bool> onOutline((size_t)shotWidth * shotHeight, false);
  for (const Part& p : parts) {
    const int h = p.h;
    const uint32_t colour = out.pixels[(size_t)p.y * shotWidth + p.x + p.w / 2];
    for (uint32_t other : colours) EXPECT_NE(colour, other);
    colours.push_back(colour);
    EXPECT_EQ(out.pixels[(size_t)(p.y + h - 1) * shotWidth + p.x + p.w / 2], colour) << "bottom of " << p.x << "," << p.y;
    EXPECT_EQ(out.pixels[(size_t)(p.y + h / 2) * shotWidth + p.x], colour) << "left of " << p.x << "," << p.y;
    // The right side is sampled a quarter of the way down to stay above the badge in the bottom
    // right corner. In the 30-row strip that is row 7, while the badge starts at row 8; the
    // middle, row 15, would fall inside it.
    EXPECT_EQ(out.pixels[(size_t)(p.y + h / 4) * shotWidth + p.x + p.w - 1], colour) << "right of " << p.x << "," << p.y;
    for (int y = p.y; y < p.y + h; ++y)
      for (int x = p.x; x < p.x + p.w; ++x) {
        const bool edge = y < p.y + 2 || y >= p.y + h - 2 || x < p.x + 2 || x >= p.x + p.w - 2;
        const bool badge = x >= p.x + p.w - 22 && y >= p.y + h - 22;  // or the whole width when narrower
        if (edge || badge) onOutline[(size_t)y * shotWidth + x] = true;
      }
  }
  int changed = 0;
  // One index serves both images because they have equal widths and the legend strip comes after
  // the shot's last row. The strip itself is not compared here.
  for (size_t i = 0; i < onOutline.size(); ++i) changed += !onOutline[i] && out.pixels[i] != shot.pixels[i];
  EXPECT_EQ(changed, 0) << "pixels changed away from the outlines and badges";
  // One legend line per part, each starting with a badge in its colour.
  for (size_t i = 0; i < colours.size(); ++i)
    EXPECT_EQ(out.pixels[(size_t)(shotHeight + 8 + 20 * i + 19) * shotWidth + 8], colours[i]) << "legend line " << i;
}

TEST(DocImages, ToolsRefuseBadInputWithAReason) {
  const std::string dir = makeTempDir("doc_tools_input");
  const std::string good = writeShot(dir, "good.png", makeShot(1));
  PngImage small = makeShot(2);
  small.width = 400;
  small.height = 300;
  small.pixels.resize(400 * 300);
  const std::string tooSmall = writeShot(dir, "small.png", small);
  PngImage low = makeShot(4);
  low.height = 530;  // a 500-row desktop: the statistics hide the placement editor
  low.pixels.resize((size_t)low.width * low.height);
  const std::string tooLow = writeShot(dir, "low.png", low);
  PngImage other = makeShot(3);
  // Two columns wider than good.png, which is named first in its case, so the mismatch is reported
  // against this second file.
  other.width = 866;
  other.pixels.resize((size_t)866 * other.height);
  const std::string otherSize = writeShot(dir, "other.png", other);
  writeFileBytes(dir + "/text.png", "not a picture");
  const std::string out = dir + "/out.png";
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;  // part of the error text
  };
  // Exit code 2 goes with a malformed command line and 1 with a file that can't be read, used or
  // written. The expected texts include the path where several files are named, so the message has
  // to blame the right one.
  const Case cases[] = {
      {contactSheet, {out}, 2, "usage"},
      {contactSheet, {"--columns", "0", out, "1=" + good}, 2, "usage"},
      {contactSheet, {"--shrink", "x", out, "1=" + good}, 2, "usage"},
      {contactSheet, {out, good}, 2, "usage"},
      {contactSheet, {out, "1=" + dir + "/missing.png"}, 1, dir + "/missing.png"},
      {contactSheet, {out, "1=" + dir + "/text.png"}, 1, dir + "/text.png"},
      {contactSheet, {out, "1=" + tooSmall}, 1, tooSmall + ": 400x300 is not the size"},
      {contactSheet, {out, "1=" + good, "2=" + otherSize}, 1, otherSize + ": 866x698, unlike"},
      {contactSheet, {dir + "/no/such/dir/out.png", "1=" + good}, 1, dir + "/no/such/dir/out.png: cannot write"},
      {windowLegend, {good}, 2, "usage"},
      {windowLegend, {dir + "/missing.png", out}, 1, dir + "/missing.png"},
      {windowLegend, {tooSmall, out}, 1, tooSmall + ": 400x300 is not the size"},
      {windowLegend, {tooLow, out}, 1, tooLow + ": 864x530 is too short"},
      {windowLegend, {good, dir + "/no/such/dir/out.png"}, 1, "cannot write"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runProgram(c.program, c.arguments, "");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.back();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // The cases share this output path, so one check after the loop covers all the runs that were
  // given it.
  EXPECT_TRUE(readFileBytes(out).empty()) << "no picture written on failure";
}

TEST(GalleryScript, RendersTwoModesOfASmallMesh) {
  const std::string dir = makeTempDir("gallery");
  // The build directory is the part of the program's path before its last slash.
  const std::string buildDir = std::string(programBaseline).substr(0, std::string(programBaseline).rfind('/'));
  const std::string script = std::string(sourceDir) + "/scripts/gallery.sh";
  const std::string mesh = std::string(sourceDir) + "/samples/sphere.3ds";
  // The mode list is a single argument with spaces inside, which the script has to split itself.
  const ProgramRun run =
      runProgram("/bin/bash", {script, "--build", buildDir, "--mesh", mesh, "--modes", "1 13", "--out", dir}, "");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // Two tiles of the 936 x 668 viewport at a third of its size.
  const PngImage sheet = readBack(dir + "/modes.png");
  ASSERT_EQ(sheet.width, 6 + 2 * (312 + 6));
  // 668 / 3 is 222 with two rows left over, and both tiles fit in one row.
  ASSERT_EQ(sheet.height, 6 + 20 + 222 + 6);
  const PngImage window = readBack(dir + "/window.png");
  EXPECT_EQ(window.width, 1366);
  EXPECT_EQ(window.height, 798 + 8 + 6 * 20 + 4);
  // Each tile shows the mesh and its label shows the mode's name.
  for (int tile = 0; tile < 2; ++tile) {
    const int left = 6 + tile * 318;
    // The exact picture depends on the renderer, so low thresholds stand in for a pixel
    // comparison: 1000 of a tile's 69264 pixels must not be black. White is counted from column
    // 22, past the mode number, so the number alone can't pass for a name.
    int lit = 0, text = 0;
    for (int y = 0; y < 222; ++y)
      for (int x = 0; x < 312; ++x) lit += sheet.pixels[(size_t)(26 + y) * sheet.width + left + x] != 0;
    for (int y = 8; y < 24; ++y)
      for (int x = 22; x < 312; ++x) text += sheet.pixels[(size_t)y * sheet.width + left + x] == 0xFFFFFF;
    EXPECT_GT(lit, 1000) << "tile " << tile;
    EXPECT_GT(text, 50) << "tile " << tile;
  }

  // In the first list mode 1 is valid, as the run above shows, so one bad entry must fail the
  // whole run. The second holds no mode at all, and the last is an option the script doesn't know.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--modes", "1 23"}, {"--modes", " "}, {"--mesh", dir + "/missing.3ds"}, {"--colour"}}) {
    std::vector<std::string> arguments = {script, "--build", buildDir, "--out", dir + "/bad"};
    arguments.insert(arguments.end(), bad.begin(), bad.end());
    const ProgramRun refused = runProgram("/bin/bash", arguments, "");
    EXPECT_NE(refused.exitCode, 0) << bad[0];
    EXPECT_FALSE(refused.err.empty()) << bad[0];
  }
  // The gallery's own output directory serves as a build directory without the program. The script
  // must name the path it looked for.
  const ProgramRun noBuild = runProgram("/bin/bash", {script, "--build", dir, "--out", dir + "/bad"}, "");
  EXPECT_EQ(noBuild.exitCode, 1);
  EXPECT_NE(noBuild.err.find(dir + "/taminel is missing"), std::string::npos) << noBuild.err;
}
