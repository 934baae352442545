// A 3 x 5 pixel font for the key hints on the panel buttons: digits,
// letters (lower case drawn as upper case), '+', '-' and space, one glyph
// every 4 pixels.
#pragma once

#include <cstdint>

constexpr int smallGlyphHeight = 5;

// Pixels from the first glyph's left column to the last glyph's right one.
int smallTextWidth(const char* text);
// Writes the text in `colour` with its first glyph's top-left pixel at
// (x, y); background pixels and pixels outside the image are left alone.
// Characters without a glyph leave a gap.
void drawSmallText(int x, int y, uint32_t colour, uint32_t* image, int imageWidth, int imageHeight,
                   const char* text);
