// Text and rectangle outlines drawn into 32-bit images.
#pragma once

#include <cstdint>

// Writes the NUL-terminated text in white with its first character's top-left
// pixel at (x, y); background pixels are left alone. Pixels outside the image
// are not drawn.
void drawText(int x, int y, uint32_t* image, int imageWidth, int imageHeight, const char* text);
// The four sides of the rectangle (xa, ya) .. (xb, yb) with drawLine, in
// the order top, left, bottom, right; the image's size is the line window.
void drawRectOutline(int xa, int ya, int xb, int yb, uint32_t colour, uint32_t* image, int imageWidth,
                     int imageHeight);
