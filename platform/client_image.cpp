// The client area as both backends keep it: a memory image that images and
// text are copied into, clipped to its bounds. The SDL backend uploads it to
// the screen on present; the headless backend only keeps it.
#include <cstring>

#include "platform/platform_internal.h"

uint32_t* clientImage = nullptr;
int clientImageWidth = 0;
int clientImageHeight = 0;
std::atomic<bool> clientImageDirty{false};
std::mutex clientImageLock;

namespace {

// Clips the rectangle (x, y, width, height) to the client area; false when
// nothing is left. The offsets say how much was cut from the left and top.
bool clipToClient(int* x, int* y, int* width, int* height, int* skipX, int* skipY) {
  *skipX = *x < 0 ? -*x : 0;
  *skipY = *y < 0 ? -*y : 0;
  long right = (long)*x + *width, bottom = (long)*y + *height;
  if (right > clientImageWidth) right = clientImageWidth;
  if (bottom > clientImageHeight) bottom = clientImageHeight;
  *x += *skipX;
  *y += *skipY;
  *width = (int)(right - *x);
  *height = (int)(bottom - *y);
  return clientImage && *width > 0 && *height > 0;
}

}  // namespace

void platformShowImage(const uint32_t* pixels, int sourceStride, int x, int y, int width, int height) {
  int skipX, skipY;
  std::lock_guard<std::mutex> hold(clientImageLock);
  if (!pixels || !clipToClient(&x, &y, &width, &height, &skipX, &skipY)) return;
  for (int row = 0; row < height; ++row)
    memcpy(clientImage + (size_t)(y + row) * clientImageWidth + x,
           pixels + (size_t)(row + skipY) * sourceStride + skipX, (size_t)width * 4);
  clientImageDirty = true;
}

void fillClientRect(int x, int y, int width, int height, uint32_t colour) {
  int skipX, skipY;
  std::lock_guard<std::mutex> hold(clientImageLock);
  if (!clipToClient(&x, &y, &width, &height, &skipX, &skipY)) return;
  for (int row = 0; row < height; ++row) {
    uint32_t* line = clientImage + (size_t)(y + row) * clientImageWidth + x;
    for (int column = 0; column < width; ++column) line[column] = colour;
  }
  clientImageDirty = true;
}

void drawClientText(int x, int y, const char* text, int length, uint32_t ink, uint32_t paper) {
  std::lock_guard<std::mutex> hold(clientImageLock);
  if (!clientImage || !text) return;
  for (int i = 0; i < length; ++i, x += 8) {
    if (x >= clientImageWidth) break;
    if (x + 8 <= 0) continue;
    const uint8_t* glyph = systemFont[(uint8_t)text[i]];
    for (int row = 0; row < 16; ++row) {
      int py = y + row;
      if (py < 0 || py >= clientImageHeight) continue;
      uint32_t* line = clientImage + (size_t)py * clientImageWidth;
      for (int column = 0; column < 8; ++column) {
        int px = x + column;
        if (px >= 0 && px < clientImageWidth) line[px] = (glyph[row] & (0x80 >> column)) ? ink : paper;
      }
    }
  }
  clientImageDirty = true;
}

void platformDrawText(int x, int y, const char* text, int length) {
  drawClientText(x, y, text, length, 0xFFFFFF, 0x000000);
}

const uint32_t* platformClientPixels() { return clientImage; }
int platformClientWidth() { return clientImageWidth; }
int platformClientHeight() { return clientImageHeight; }
