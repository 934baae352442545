// Contact sheet of render modes. Takes whole-window shots, one per mode, and
// lays their viewports out in a grid, each reduced by a whole factor (box
// average) under a label: the mode number and the mode name as the program
// printed it above the viewport, copied pixel for pixel.
//
//   taminel_contact_sheet [--columns N] [--shrink N] OUT.png MODE=SHOT.png...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "render/draw_text.h"
#include "tools/png_image.h"

namespace {

// This is the sheet's outer margin as well as the space between neighbouring tiles.
constexpr int gap = 6;
// The label text starts 2 pixels down and the copied name is 16 high, which leaves 2 spare pixels
// below it.
constexpr int labelHeight = 20;
constexpr uint32_t sheetBackground = 0x303030;

// The whole shot is kept because both the viewport and the printed mode name are cut from it.
struct Tile {
  int mode;
  PngImage shot;
};

int usage() {
  std::fprintf(stderr, "usage: taminel_contact_sheet [--columns N] [--shrink N] OUT.png MODE=SHOT.png...\n");
  return 2;
}

// Accepts a decimal number only if it fills the whole text and lies within low..high, so "", "3x"
// and out-of-range values fail. *value is written on success alone, which lets callers preset a
// default.
bool parseCount(const char* text, int low, int high, int* value) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (end == text || *end || n < low || n > high) return false;
  *value = (int)n;
  return true;
}

// Mean of the shrink x shrink block of the viewport whose top-left pixel is
// (x, y), per channel, rounded to nearest.
uint32_t blockMean(const PngImage& shot, const ClientRect& view, int x, int y, int shrink) {
  // Even the largest block, 16 x 16, sums to at most 65280 per channel, well within 32 bits.
  uint32_t sum[3] = {0, 0, 0};
  for (int dy = 0; dy < shrink; ++dy)
    for (int dx = 0; dx < shrink; ++dx) {
      const uint32_t p = shot.pixels[(size_t)(view.y + y + dy) * shot.width + view.x + x + dx];
      sum[0] += p >> 16 & 0xFF, sum[1] += p >> 8 & 0xFF, sum[2] += p & 0xFF;
    }
  const uint32_t n = (uint32_t)(shrink * shrink);
  // Adding n / 2 turns truncating division into rounding: with shrink 3, n is 9, so a sum of 13
  // gives 17 / 9 = 1 and 14 gives 18 / 9 = 2. A mean cannot exceed 255, so no channel spills into
  // the next.
  return (sum[0] + n / 2) / n << 16 | (sum[1] + n / 2) / n << 8 | (sum[2] + n / 2) / n;
}

// Draws one tile with its label at (left, top) of the sheet.
void placeTile(const Tile& tile, const WindowLayout& layout, int shrink, int left, int top,
               std::vector<uint32_t>* sheet, int sheetWidth, int sheetHeight) {
  // Division drops the remainder: a viewport 1000 wide at shrink 3 gives 333 columns, and its last
  // pixel column is left out. That keeps every block inside the viewport.
  const int tileWidth = layout.viewport.width / shrink, tileHeight = layout.viewport.height / shrink;
  uint32_t* at = sheet->data();
  // The strip is blackened first, since doing it later would erase the number and name.
  for (int y = 0; y < labelHeight; ++y)
    for (int x = 0; x < tileWidth; ++x) at[(size_t)(top + y) * sheetWidth + left + x] = 0;
  char number[12];
  std::snprintf(number, sizeof number, "%2d", tile.mode);
  drawText(left + 2, top + 2, at, sheetWidth, sheetHeight, number);
  const ClientRect& name = layout.modeName;
  // Skips the left margin, two 8-pixel digits and a small space. The number is padded to two
  // characters, so names line up across tiles.
  const int nameLeft = 2 + 16 + 4;
  // A name wider than the tile is cut off at the tile's right edge; if no room is left, the width
  // is not positive and nothing is copied.
  const int nameWidth = name.width < tileWidth - nameLeft ? name.width : tileWidth - nameLeft;
  for (int y = 0; y < name.height; ++y)
    for (int x = 0; x < nameWidth; ++x)
      at[(size_t)(top + 2 + y) * sheetWidth + left + nameLeft + x] =
          tile.shot.pixels[(size_t)(name.y + y) * tile.shot.width + name.x + x];
  for (int y = 0; y < tileHeight; ++y)
    for (int x = 0; x < tileWidth; ++x)
      at[(size_t)(top + labelHeight + y) * sheetWidth + left + x] =
          blockMean(tile.shot, layout.viewport, x * shrink, y * shrink, shrink);
}

}  // namespace

int main(int argc, char** argv) {
  int columns = 4, shrink = 3, arg = 1;
  // Options are taken in pairs until an argument without a leading dash. An unknown name or a bad
  // value reaches the usage message.
  for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2) {
    if (!std::strcmp(argv[arg], "--columns") && parseCount(argv[arg + 1], 1, 64, &columns)) continue;
    if (!std::strcmp(argv[arg], "--shrink") && parseCount(argv[arg + 1], 1, 16, &shrink)) continue;
    return usage();
  }
  // Needs the output path and at least one shot, so tiles is not empty after the loop below.
  if (argc - arg < 2) return usage();
  const char* outPath = argv[arg++];

  std::vector<Tile> tiles;
  WindowLayout layout{};
  for (; arg < argc; ++arg) {
    const char* equals = std::strchr(argv[arg], '=');
    Tile tile;
    std::string error;
    // Splits at the first equals sign, so the path itself may contain more of them. Two digits is
    // the most the label has room for.
    if (!equals || !parseCount(std::string(argv[arg], (size_t)(equals - argv[arg])).c_str(), 0, 99, &tile.mode)) return usage();
    if (!readPngImage(equals + 1, &tile.shot, &error)) {
      std::fprintf(stderr, "taminel_contact_sheet: %s\n", error.c_str());
      return 1;
    }
    // One layout, worked out from the first shot, serves them all, and placeTile indexes pixels by
    // it without bounds checks.
    if (!tiles.empty() && (tile.shot.width != tiles[0].shot.width || tile.shot.height != tiles[0].shot.height)) {
      std::fprintf(stderr, "taminel_contact_sheet: %s: %dx%d, unlike the first shot's %dx%d\n", equals + 1,
                   tile.shot.width, tile.shot.height, tiles[0].shot.width, tiles[0].shot.height);
      return 1;
    }
    if (tiles.empty() && !windowLayoutFor(tile.shot.width, tile.shot.height, &layout)) {
      std::fprintf(stderr, "taminel_contact_sheet: %s: %dx%d is not the size of a whole-window shot\n", equals + 1,
                   tile.shot.width, tile.shot.height);
      return 1;
    }
    tiles.push_back(std::move(tile));
  }

  const int tileWidth = layout.viewport.width / shrink, tileHeight = layout.viewport.height / shrink;
  // With fewer tiles than columns the sheet shrinks to the tiles present.
  const int used = (int)tiles.size() < columns ? (int)tiles.size() : columns;
  // Rounds up, so a partly filled last row counts: 5 tiles in 4 columns give (5 + 3) / 4 = 2 rows.
  const int rows = ((int)tiles.size() + columns - 1) / columns;
  const int sheetWidth = gap + used * (tileWidth + gap);
  const int sheetHeight = gap + rows * (labelHeight + tileHeight + gap);
  std::vector<uint32_t> sheet((size_t)sheetWidth * sheetHeight, sheetBackground);
  for (size_t i = 0; i < tiles.size(); ++i) {
    // Fills row by row in argument order: with 4 columns, tile 5 lands in column 1 of row 1.
    const int column = (int)i % columns, row = (int)i / columns;
    placeTile(tiles[i], layout, shrink, gap + column * (tileWidth + gap), gap + row * (labelHeight + tileHeight + gap),
              &sheet, sheetWidth, sheetHeight);
  }
  if (!writePng(outPath, sheet.data(), sheetWidth, sheetHeight, sheetWidth)) {
    std::fprintf(stderr, "taminel_contact_sheet: %s: cannot write the sheet\n", outPath);
    return 1;
  }
  return 0;
}
