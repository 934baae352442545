// Text drawn with the system's 8 x 16 font into 32-bit images, decimal
// formatting of counts, the statistics block.
#pragma once

#include <cstdint>

// Writes the NUL-terminated text in white with its first character's top-left
// pixel at (x, y); background pixels are left alone. Pixels outside the image
// are not drawn.
void drawText(int x, int y, uint32_t* image, int imageWidth, int imageHeight, const char* text);
// Decimal digits of value, most significant first, then a NUL (at most 11 bytes).
void formatDecimal(uint32_t value, char* destination);
// The four sides of the rectangle (xa, ya) .. (xb, yb) with drawLine, in
// the order top, left, bottom, right; the image's size is the line window.
void drawRectOutline(int xa, int ya, int xb, int yb, uint32_t colour, uint32_t* image, int imageWidth,
                     int imageHeight);
// Redraws the statistics block under the panel and shows it.
void drawStatistics();

// Counts of the analysis operations shown in the statistics block.
extern int32_t collidedEdgeCount;
extern int32_t chunkCount;
