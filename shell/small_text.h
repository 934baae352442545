// The small font of the key hints on the panel buttons: the printable ASCII
// glyphs of a 4 x 6 bitmap font converted at build time, one glyph every 4
// pixels. Lower case is drawn with the capital glyphs, which have no
// descenders but that of "Q".
#pragma once

#include <cstdint>

constexpr int smallGlyphHeight = 6;

// Pixels from the first glyph's left column to the last glyph's right one.
int smallTextWidth(const char* text);
// How many rows of the glyph cell, from its top, hold the text's ink down to
// the lowest inked row (5 for capitals and digits, 6 when a "Q" reaches
// below them, 0 for no ink).
int smallTextInkRows(const char* text);
// Writes the text in `colour` with its first glyph cell's top-left pixel at
// (x, y); background pixels and pixels outside the image are left alone.
// Characters without a glyph leave a gap.
void drawSmallText(int x, int y, uint32_t colour, uint32_t* image, int imageWidth, int imageHeight,
                   const char* text);
