// Text output with the 8 x 16 system font: one bit per pixel, drawn bit by
// bit in white, transparent background.
#include "render/draw_text.h"

#include "platform/platform.h"
#include "render/advanced/draw_line.h"

// Both functions paint straight into the caller's row-major image, imageWidth pixels per row. Text
// is a single line of 8-pixel cells: every byte before the NUL, even a newline, draws a glyph.
void drawText(int x, int y, uint32_t* image, int imageWidth, int imageHeight, const char* text) {
  // Read as unsigned, bytes from 0x80 up index glyphs 128..255; a signed char would index before
  // the table.
  for (const unsigned char* c = (const unsigned char*)text; *c; ++c, x += 8) {
    const uint8_t* glyph = systemFont[*c];
    for (int r = 0; r < 16; ++r) {
      const int py = y + r;
      if (py < 0 || py >= imageHeight) continue;
      for (int b = 0; b < 8; ++b) {
        const int px = x + b;
        if (px < 0 || px >= imageWidth) continue;
        // Bit 7 is the leftmost pixel: row byte 0xA0 sets columns 0 and 2.
        if (glyph[r] & (0x80 >> b)) image[py * imageWidth + px] = 0xFFFFFF;
      }
    }
  }
}

void drawRectOutline(int xa, int ya, int xb, int yb, uint32_t colour, uint32_t* image, int imageWidth,
                     int imageHeight) {
  // With ya == yb the top and bottom calls draw the same line twice.
  drawLine(xa, ya, xb, ya, colour, image, imageWidth, 0, 0, imageWidth, imageHeight);
  drawLine(xa, ya, xa, yb, colour, image, imageWidth, 0, 0, imageWidth, imageHeight);
  drawLine(xa, yb, xb, yb, colour, image, imageWidth, 0, 0, imageWidth, imageHeight);
  drawLine(xb, ya, xb, yb, colour, image, imageWidth, 0, 0, imageWidth, imageHeight);
}
