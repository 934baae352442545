// The key-hint font: 3 x 5 glyphs, each 15 bits, the top row in the
// highest three bits and the left pixel of a row in its highest bit.
#include "shell/small_text.h"

#include <cstring>

namespace {

constexpr char glyphOrder[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ+-";
constexpr uint16_t glyphs[sizeof glyphOrder - 1] = {
    0x7B6F,  // 0
    0x2C97,  // 1
    0x73E7,  // 2
    0x73CF,  // 3
    0x5BC9,  // 4
    0x79CF,  // 5
    0x79EF,  // 6
    0x7249,  // 7
    0x7BEF,  // 8
    0x7BCF,  // 9
    0x2BED,  // A
    0x6BAE,  // B
    0x3923,  // C
    0x6B6E,  // D
    0x79A7,  // E
    0x79A4,  // F
    0x396B,  // G
    0x5BED,  // H
    0x7497,  // I
    0x126A,  // J
    0x5BAD,  // K
    0x4927,  // L
    0x5FED,  // M
    0x6B6D,  // N
    0x2B6A,  // O
    0x6BA4,  // P
    0x2B73,  // Q
    0x6BAD,  // R
    0x388E,  // S
    0x7492,  // T
    0x5B6F,  // U
    0x5B6A,  // V
    0x5BFD,  // W
    0x5AAD,  // X
    0x5A92,  // Y
    0x72A7,  // Z
    0x05D0,  // +
    0x01C0,  // -
};

// The glyph bits of c, or 0 (no ink) when the font has none.
uint16_t glyphOf(char c) {
  if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  const char* at = c ? std::strchr(glyphOrder, c) : nullptr;
  return at ? glyphs[at - glyphOrder] : 0;
}

}  // namespace

int smallTextWidth(const char* text) {
  const int n = (int)std::strlen(text);
  return n == 0 ? 0 : 4 * n - 1;
}

void drawSmallText(int x, int y, uint32_t colour, uint32_t* image, int imageWidth, int imageHeight,
                   const char* text) {
  for (const char* c = text; *c; ++c, x += 4) {
    const uint16_t bits = glyphOf(*c);
    for (int r = 0; r < smallGlyphHeight; ++r) {
      for (int b = 0; b < 3; ++b) {
        const int px = x + b, py = y + r;
        if (!(bits & (0x4000 >> (3 * r + b))) || px < 0 || py < 0 || px >= imageWidth || py >= imageHeight) continue;
        image[py * imageWidth + px] = colour;
      }
    }
  }
}
