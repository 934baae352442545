// The key-hint font: cell rows of the converted bitmap font (small_font.inc,
// written by scripts/pcf2inc.cpp), one byte a row, the left pixel in bit 7.
#include "shell/small_text.h"

#include <cstring>

namespace {

#include "small_font.inc"

static_assert(smallFontCellWidth == 4 && smallFontCellHeight == smallGlyphHeight,
              "the key hints are laid out for a 4 x 6 font");

// The cell rows of c's glyph, or null (no ink) when the font has none.
const uint8_t* glyphOf(char c) {
  if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  if (c < smallFontFirstCode || c > smallFontLastCode) return nullptr;
  return smallFontRows[c - smallFontFirstCode];
}

}  // namespace

int smallTextWidth(const char* text) {
  const int n = (int)std::strlen(text);
  return n == 0 ? 0 : 4 * n - 1;
}

int smallTextInkRows(const char* text) {
  int rows = 0;
  for (const char* c = text; *c; ++c)
    if (const uint8_t* glyph = glyphOf(*c))
      for (int r = rows; r < smallGlyphHeight; ++r)
        if (glyph[r]) rows = r + 1;
  return rows;
}

void drawSmallText(int x, int y, uint32_t colour, uint32_t* image, int imageWidth, int imageHeight,
                   const char* text) {
  for (const char* c = text; *c; ++c, x += 4) {
    const uint8_t* glyph = glyphOf(*c);
    if (!glyph) continue;
    for (int r = 0; r < smallGlyphHeight; ++r) {
      for (int b = 0; b < 4; ++b) {
        const int px = x + b, py = y + r;
        if (!(glyph[r] & (0x80 >> b)) || px < 0 || py < 0 || px >= imageWidth || py >= imageHeight) continue;
        image[py * imageWidth + px] = colour;
      }
    }
  }
}
