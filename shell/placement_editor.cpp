// The placement editor: a 400 x 400 canvas with four markers that place the
// merged mesh (offset in x and y, offset in depth, scale, rotation pad).
// Every canvas pixel carries in its top byte the number of the marker drawn
// there (255 on the background), so a press finds its marker by colour.
#include "platform/platform.h"
#include "shell/editing_state.h"
#include "shell/editing_tools.h"
#include "render/screen.h"
#include "shell/panel_images.h"

namespace {

constexpr int32_t canvasSize = 400;
constexpr uint32_t canvasBackground = 0xFF1F1F1F;

int16_t clampTo(int16_t v, int16_t lo, int16_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The client point as a canvas point (not clamped).
void canvasPoint(int16_t x, int16_t y, int16_t q[2]) {
  q[0] = (int16_t)(x - viewWidth);
  q[1] = (int16_t)(y - (screenHeight - 470));
}

}  // namespace

void showPlacementCanvas() {
  platformShowImage(placementCanvas, canvasSize, viewWidth, screenHeight - 470, canvasSize, canvasSize);
}

void pickMarker(int16_t x, int16_t y) {
  int16_t q[2];
  canvasPoint(x, y, q);
  if (q[0] < 0 || q[0] >= canvasSize || q[1] < 0 || q[1] >= canvasSize) return;
  const uint32_t m = placementCanvas[q[1] * canvasSize + q[0]] >> 24;
  if (m >= 1 && m <= 4) draggedMarker = (int32_t)m;
}

void moveMarker(int16_t x, int16_t y) {
  int16_t q[2];
  canvasPoint(x, y, q);
  switch (draggedMarker) {
    case 1: placementOffsetXY[0] = q[0], placementOffsetXY[1] = q[1]; break;
    case 2: placementOffsetZ = q[1]; break;
    case 3: placementScale = q[1]; break;
    case 4: placementRotation[0] = q[0], placementRotation[1] = q[1]; break;
    default: break;
  }
  drawPlacementCanvas();
  showPlacementCanvas();
}

void drawPlacementCanvas() {
  fillWords(placementCanvas, (size_t)canvasSize * canvasSize, canvasBackground);
  const int16_t offsetZ[2] = {5, placementOffsetZ};
  const int16_t scale[2] = {390, placementScale};
  drawMarker(1, placementOffsetXY, 0x00FFFF);
  drawMarker(2, offsetZ, 0xFF00FF);
  drawMarker(3, scale, 0xFFFF00);
  drawMarker(4, placementRotation, 0xFF0F0F);
}

void drawMarker(int32_t number, const int16_t point[2], uint32_t colour) {
  const int32_t x = clampTo(point[0], 5, 395), y = clampTo(point[1], 5, 395);
  const uint32_t pixel = (colour & 0xFFFFFF) | ((uint32_t)number << 24);
  for (int32_t row = y - 2; row <= y + 2; ++row)
    for (int32_t column = x - 5; column <= x - 1; ++column) placementCanvas[row * canvasSize + column] = pixel;
}
