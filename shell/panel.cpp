// The command panel: the 42 buttons drawn into the 400 x 450 panelBuffer, of
// which a 400 x 250 window is shown beside the viewport, and the scroll
// indicator strip at the screen's right edge.
//
// A left press on a button arms it (drawn with an inner outline); a later
// left release over an armed button activates it, wherever the press that
// came just before it was. A press on free panel space starts a scroll drag
// that lasts until the next left release; while it lasts the window's first
// row follows the cursor's vertical travel, but only to offsets 1 .. 200, so
// the window always lies inside the image.
#include "shell/panel.h"

#include "platform/platform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/panel_images.h"

namespace {

constexpr uint32_t outlineColour = 0x00FF00;
constexpr int panelWidth = 400, panelHeight = 450, windowRows = 250;
constexpr int stripWidth = 20, stripHeight = 250;

bool dragging = false;
int16_t scrollStart[2] = {0, 0};    // cursor where the scroll drag began
int16_t scrollCurrent[2] = {0, 0};  // latest accepted cursor position of the drag
int scrollBase = 0;

// The first button, in id order, whose rectangle holds the panel point.
ButtonRecord* buttonAt(int16_t px, int16_t py) {
  for (ButtonRecord* b = buttonTable; b->pressed != 0xFFFF; ++b)
    if (pointInRect(px, py, b->x1, b->y1, b->x2, b->y2)) return b;
  return nullptr;
}

// Client point to panel point.
int16_t panelX(int16_t x) { return (int16_t)(x - viewWidth); }
int16_t panelY(int16_t y) { return (int16_t)(y + scrollOffset()); }

}  // namespace

bool pointInRect(int16_t x, int16_t y, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return x1 <= x && x < x2 && y1 <= y && y < y2;
}

bool scrollDragActive() { return dragging; }

int scrollOffset() { return dragging ? scrollBase + (scrollCurrent[1] - scrollStart[1]) : scrollBase; }

void resetPanelScroll() {
  dragging = false;
  scrollStart[0] = scrollStart[1] = scrollCurrent[0] = scrollCurrent[1] = 0;
  scrollBase = 0;
}

void showPanelWindow() {
  platformShowImage(panelBuffer + scrollOffset() * panelWidth, panelWidth, viewWidth, 0, panelWidth, windowRows);
}

void drawPanel() {
  fillWords(panelBuffer, panelWidth * panelHeight, 0);
  fillWords(scrollStrip, stripWidth * stripHeight, 0);
  for (const ButtonRecord* b = buttonTable; b->pressed != 0xFFFF; ++b) {
    drawRectOutline(b->x1, b->y1, b->x2, b->y2, outlineColour, panelBuffer, panelWidth, panelHeight);
    drawText(b->x1 + 3, b->y1, panelBuffer, panelWidth, panelHeight, b->label);
    if (b->optionLabels)
      drawText(b->x1 + 93, b->y1, panelBuffer, panelWidth, panelHeight, b->optionLabels + 5 * b->currentOption);
  }
  const int s = scrollOffset();
  drawRectOutline(5, 5 + s, 15, 25 + s, outlineColour, scrollStrip, stripWidth, stripHeight);
  platformShowImage(scrollStrip, stripWidth, screenWidth - 30, 0, stripWidth, stripHeight);
  showPanelWindow();
}

void panelPress(int16_t x, int16_t y) {
  if (x < viewWidth || y > 250) return;
  if (ButtonRecord* b = buttonAt(panelX(x), panelY(y))) {
    drawRectOutline(b->x1 + 2, b->y1 + 2, b->x2 - 2, b->y2 - 2, outlineColour, panelBuffer, panelWidth,
                    panelHeight);
    b->pressed = 1;
    showPanelWindow();
    return;
  }
  if (dragging) {
    showPanelWindow();
    return;
  }
  dragging = true;
  scrollStart[0] = scrollCurrent[0] = x;
  scrollStart[1] = scrollCurrent[1] = y;
  drawPanel();
}

void panelMove(int16_t x, int16_t y) {
  const int candidate = scrollBase + (y - scrollStart[1]);
  if (candidate < 1 || candidate > 200) return;
  scrollCurrent[0] = x;
  scrollCurrent[1] = y;
  drawPanel();
}

void panelEndScrollDrag() {
  if (!dragging) return;
  scrollBase += scrollCurrent[1] - scrollStart[1];
  dragging = false;
  drawPanel();
}

void panelReleaseButton(int16_t x, int16_t y) {
  if (x >= viewWidth && y <= 450) {
    ButtonRecord* b = buttonAt(panelX(x), panelY(y));
    if (b && b->pressed == 1) {
      b->pressed = 0;
      activateButton(b->id);
    }
  }
  drawPanel();
}

void panelRelease(int16_t x, int16_t y) {
  panelEndScrollDrag();
  panelReleaseButton(x, y);
}

void pressHotkey(uint16_t code) {
  for (const ButtonRecord* b = buttonTable; b->pressed != 0xFFFF; ++b) {
    if (b->key1 == code || b->key2 == code) {
      activateButton(b->id);
      drawPanel();
      return;
    }
  }
}
