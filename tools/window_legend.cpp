// Names the parts of a whole-window shot: each part gets a coloured outline
// and a numbered badge, and a legend under the shot says what the numbers
// are.
//
//   taminel_window_legend SHOT.png OUT.png
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "render/draw_text.h"
#include "tools/png_image.h"

namespace {

constexpr int lineHeight = 20;
constexpr int badgeSize = 20;

struct Part {
  ClientRect rect;
  uint32_t colour;
  const char* text;
};

void fillRect(std::vector<uint32_t>* image, int width, int x0, int y0, int w, int h, uint32_t colour) {
  const int height = (int)(image->size() / (size_t)width);
  for (int y = y0 < 0 ? 0 : y0; y < y0 + h && y < height; ++y)
    for (int x = x0 < 0 ? 0 : x0; x < x0 + w && x < width; ++x) (*image)[(size_t)y * width + x] = colour;
}

// A two-pixel outline just inside the rectangle.
void outline(std::vector<uint32_t>* image, int width, const ClientRect& r, uint32_t colour) {
  fillRect(image, width, r.x, r.y, r.width, 2, colour);
  fillRect(image, width, r.x, r.y + r.height - 2, r.width, 2, colour);
  fillRect(image, width, r.x, r.y, 2, r.height, colour);
  fillRect(image, width, r.x + r.width - 2, r.y, 2, r.height, colour);
}

// A filled square with the part's number in white.
void badge(std::vector<uint32_t>* image, int width, int x, int y, int number, uint32_t colour) {
  fillRect(image, width, x, y, badgeSize, badgeSize, colour);
  char digits[4];
  std::snprintf(digits, sizeof digits, "%d", number);
  drawText(x + (badgeSize - 8) / 2, y + 2, image->data(), width, (int)(image->size() / (size_t)width), digits);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: taminel_window_legend SHOT.png OUT.png\n");
    return 2;
  }
  PngImage shot;
  std::string error;
  WindowLayout layout{};
  if (!readPngImage(argv[1], &shot, &error)) {
    std::fprintf(stderr, "taminel_window_legend: %s\n", error.c_str());
    return 1;
  }
  if (!windowLayoutFor(shot.width, shot.height, &layout)) {
    std::fprintf(stderr, "taminel_window_legend: %s: %dx%d is not the size of a whole-window shot\n", argv[1],
                 shot.width, shot.height);
    return 1;
  }
  // The statistics are drawn over the top of the placement editor every
  // frame: only the part below them is seen.
  ClientRect placement = layout.placementEditor;
  const int statisticsEnd = layout.statistics.y + layout.statistics.height;
  if (placement.y < statisticsEnd) placement.height -= statisticsEnd - placement.y, placement.y = statisticsEnd;
  if (placement.height < 2 * badgeSize) {
    std::fprintf(stderr, "taminel_window_legend: %s: %dx%d is too short to show the placement editor\n", argv[1],
                 shot.width, shot.height);
    return 1;
  }
  const ClientRect band = {0, 0, layout.viewport.width, layout.viewport.y};
  const Part parts[] = {
      {layout.viewport, 0xFF8C00, "render viewport: the mesh in the current render mode, redrawn every frame"},
      {band, 0x00A0FF, "render-mode name (or the description of the button under the cursor); progress line; last save"},
      {layout.panel, 0xFF3030, "command panel: 42 buttons with label, keys and current option; drag free space to scroll"},
      {layout.scrollIndicator, 0xE040E0, "scroll indicator of the panel"},
      {layout.statistics, 0x30C030, "statistics: unique edges, faces, vertices (and chunks, collided edges)"},
      {placement, 0x8080FF, "placement editor of a mesh merged with M"},
  };
  const int count = (int)(sizeof parts / sizeof parts[0]);

  const int width = shot.width;
  const int height = shot.height + 8 + count * lineHeight + 4;
  std::vector<uint32_t> image((size_t)width * height, 0x202020);
  std::copy(shot.pixels.begin(), shot.pixels.end(), image.begin());
  for (int i = 0; i < count; ++i) {
    const ClientRect& r = parts[i].rect;
    outline(&image, width, r, parts[i].colour);
    // Badges go inside the bottom-right corner, clear of the mode name and
    // of the panel's button labels at the left; a narrow part is covered.
    const int badgeX = r.width < badgeSize + 4 ? r.x : r.x + r.width - badgeSize - 2;
    badge(&image, width, badgeX, r.y + r.height - badgeSize - 2, i + 1, parts[i].colour);
    const int y = shot.height + 8 + i * lineHeight;
    badge(&image, width, 8, y, i + 1, parts[i].colour);
    drawText(8 + badgeSize + 8, y + 2, image.data(), width, height, parts[i].text);
  }
  if (!writePng(argv[2], image.data(), width, height, width)) {
    std::fprintf(stderr, "taminel_window_legend: %s: cannot write the picture\n", argv[2]);
    return 1;
  }
  return 0;
}
