// The client area as both backends keep it: a memory image that images and
// text are copied into, clipped to its bounds. The SDL backend uploads it to
// the screen on present; the headless backend only keeps it.
#include <cstring>

#include "platform/platform_internal.h"

ClientImage clientImage;

namespace {

// Clips the rectangle (x, y, width, height) to the client area; false when
// nothing is left. The offsets say how much was cut from the left and top.
bool clipToClient(int* x, int* y, int* width, int* height, int* skipX, int* skipY) {
  *skipX = *x < 0 ? -*x : 0;
  *skipY = *y < 0 ? -*y : 0;
  long right = (long)*x + *width, bottom = (long)*y + *height;
  if (right > clientImage.width) right = clientImage.width;
  if (bottom > clientImage.height) bottom = clientImage.height;
  *x += *skipX;
  *y += *skipY;
  *width = (int)(right - *x);
  *height = (int)(bottom - *y);
  return clientImage.pixels && *width > 0 && *height > 0;
}

}  // namespace

void platformShowImage(const uint32_t* pixels, int sourceStride, int x, int y, int width, int height) {
  int skipX, skipY;
  std::lock_guard<std::mutex> hold(clientImage.lock);
  if (!pixels || !clipToClient(&x, &y, &width, &height, &skipX, &skipY)) return;
  for (int row = 0; row < height; ++row)
    memcpy(clientImage.pixels + (size_t)(y + row) * clientImage.width + x,
           pixels + (size_t)(row + skipY) * sourceStride + skipX, (size_t)width * 4);
  clientImage.dirty = true;
}

void fillClientRect(int x, int y, int width, int height, uint32_t colour) {
  int skipX, skipY;
  std::lock_guard<std::mutex> hold(clientImage.lock);
  if (!clipToClient(&x, &y, &width, &height, &skipX, &skipY)) return;
  for (int row = 0; row < height; ++row) {
    uint32_t* line = clientImage.pixels + (size_t)(y + row) * clientImage.width + x;
    for (int column = 0; column < width; ++column) line[column] = colour;
  }
  clientImage.dirty = true;
}

void drawClientText(int x, int y, const char* text, int length, uint32_t ink, uint32_t paper) {
  std::lock_guard<std::mutex> hold(clientImage.lock);
  if (!clientImage.pixels || !text) return;
  for (int i = 0; i < length; ++i, x += 8) {
    if (x >= clientImage.width) break;
    if (x + 8 <= 0) continue;
    const uint8_t* glyph = systemFont[(uint8_t)text[i]];
    for (int row = 0; row < 16; ++row) {
      int py = y + row;
      if (py < 0 || py >= clientImage.height) continue;
      uint32_t* line = clientImage.pixels + (size_t)py * clientImage.width;
      for (int column = 0; column < 8; ++column) {
        int px = x + column;
        if (px >= 0 && px < clientImage.width) line[px] = (glyph[row] & (0x80 >> column)) ? ink : paper;
      }
    }
  }
  clientImage.dirty = true;
}

void platformDrawText(int x, int y, const char* text, int length) {
  drawClientText(x, y, text, length, 0xFFFFFF, 0x000000);
}

const uint32_t* platformClientPixels() { return clientImage.pixels; }
int platformClientWidth() { return clientImage.width; }
int platformClientHeight() { return clientImage.height; }
