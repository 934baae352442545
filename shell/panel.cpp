// The command panel: the 42 buttons drawn into the 400 x 450 panelBuffer, of
// which a 400 x 250 window is shown beside the viewport, and the scroll
// indicator strip at the screen's right edge.
//
// A left press on a button arms it (drawn with an inner outline); a later
// left release over an armed button activates it, wherever the press that
// came just before it was. A press on free panel space starts a scroll drag
// that lasts until the next left release; while it lasts the window's first
// row follows the cursor's vertical travel, but only to offsets 1 .. 200, so
// the window always lies inside the image. The wheel over the panel scrolls
// it too, as does a click on the strip above or below the thumb; an arrow at
// the strip's foot shows while buttons lie below the window.
//
// Each button shows the keys that reach it in small dimmed letters, right
// aligned under the end of its label: the 10-character label fills the
// rectangle's width, and only the rows under the letters' baseline are free
// (where a descender reaches down there, the hint moves left of it).
#include "shell/panel.h"

#include <algorithm>

#include "platform/platform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/panel_images.h"
#include "shell/small_text.h"

namespace {

constexpr uint32_t outlineColour = 0x00FF00, labelColour = 0xFFFFFF;
constexpr int panelWidth = 400, panelHeight = 450, windowRows = 250;
constexpr int stripWidth = 20, stripHeight = 250;
constexpr int leastOffset = 1, mostOffset = 200;
constexpr int pageRows = 100;
// The panel rows the buttons reach (the bottom of `Del. chunk`).
constexpr int buttonRowsEnd = 361;

bool dragging = false;
int16_t scrollStart[2] = {0, 0};    // cursor where the scroll drag began
int16_t scrollCurrent[2] = {0, 0};  // latest accepted cursor position of the drag
int scrollBase = 0;

// The first button, in id order, whose rectangle holds the panel point.
ButtonRecord* buttonAt(int16_t px, int16_t py) {
  for (ButtonRecord* b = buttonPanel.table; b->pressed != 0xFFFF; ++b)
    if (pointInRect(px, py, b->x1, b->y1, b->x2, b->y2)) return b;
  return nullptr;
}

// Whether label ink lies in the rectangle x0 .. x1, y0 .. y1 of the panel.
bool labelInkIn(int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (panelBuffer[y * panelWidth + x] == labelColour) return true;
  return false;
}

// The key hint of a button: its lowest ink on the last row inside the
// rectangle, which leaves a clear row under the labels' letters unless the
// hint reaches below its capitals ("Q"), and never above keyHintRow; its
// right column 3 pixels inside the rectangle's right side, or further left
// as far as needed to keep a pixel clear of a descender of the label ("p" of
// "run / stop").
void drawKeyHint(const ButtonRecord& b) {
  char keys[16];
  buttonKeyName(b.id, keys);
  if (!keys[0]) return;
  const int width = smallTextWidth(keys), underLabel = b.y1 + keyHintRow;
  const int top = std::max(b.y2 - smallTextInkRows(keys), underLabel);
  const int clearFrom = std::max(top - 1, underLabel);
  int x = b.x2 - 2 - width;
  while (x > b.x1 + 2 && labelInkIn(x - 1, clearFrom, x + width, b.y2 - 1)) --x;
  drawSmallText(x, top, keyHintColour, panelBuffer, panelWidth, panelHeight, keys);
}

// A downward arrow at the foot of the strip: buttons lie below the window.
void drawMoreBelowArrow() {
  for (int r = 0; r < 6; ++r)
    for (int x = 5 + r; x <= 15 - r; ++x) scrollStrip[(238 + r) * stripWidth + x] = outlineColour;
}

// Whether the client point lies on the strip, and where against the thumb:
// -1 above it, 1 below it, 0 on its rows.
bool stripPoint(int16_t x, int16_t y, int* side) {
  const int sx = x - (screen.screenWidth - 30);
  if (sx < 0 || sx >= stripWidth || y < 0 || y >= stripHeight) return false;
  const int s = scrollOffset();
  *side = y < 5 + s ? -1 : y > 25 + s ? 1 : 0;
  return true;
}

// Client point to panel point.
int16_t panelX(int16_t x) { return (int16_t)(x - screen.viewWidth); }
int16_t panelY(int16_t y) { return (int16_t)(y + scrollOffset()); }

}  // namespace

bool pointInRect(int16_t x, int16_t y, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return x1 <= x && x < x2 && y1 <= y && y < y2;
}

bool scrollDragActive() { return dragging; }

uint16_t panelButtonAt(int16_t x, int16_t y) {
  if (x < screen.viewWidth || x >= screen.viewWidth + panelWidth || y < 0 || y >= windowRows) return 0;
  const ButtonRecord* b = buttonAt(panelX(x), panelY(y));
  return b ? b->id : 0;
}

int scrollOffset() { return dragging ? scrollBase + (scrollCurrent[1] - scrollStart[1]) : scrollBase; }

void resetPanelScroll() {
  dragging = false;
  scrollStart[0] = scrollStart[1] = scrollCurrent[0] = scrollCurrent[1] = 0;
  scrollBase = 0;
}

void showPanelWindow() {
  platformShowImage(panelBuffer + scrollOffset() * panelWidth, panelWidth, screen.viewWidth, 0, panelWidth, windowRows);
}

void drawPanel() {
  fillWords(panelBuffer, panelWidth * panelHeight, 0);
  fillWords(scrollStrip, stripWidth * stripHeight, 0);
  for (const ButtonRecord* b = buttonPanel.table; b->pressed != 0xFFFF; ++b) {
    drawRectOutline(b->x1, b->y1, b->x2, b->y2, outlineColour, panelBuffer, panelWidth, panelHeight);
    drawText(b->x1 + 3, b->y1, panelBuffer, panelWidth, panelHeight, b->label);
    if (b->optionLabels)
      drawText(b->x1 + 93, b->y1, panelBuffer, panelWidth, panelHeight, b->optionLabels + 5 * b->currentOption);
  }
  for (const ButtonRecord* b = buttonPanel.table; b->pressed != 0xFFFF; ++b) drawKeyHint(*b);
  const int s = scrollOffset();
  drawRectOutline(5, 5 + s, 15, 25 + s, outlineColour, scrollStrip, stripWidth, stripHeight);
  if (s + windowRows < buttonRowsEnd) drawMoreBelowArrow();
  platformShowImage(scrollStrip, stripWidth, screen.screenWidth - 30, 0, stripWidth, stripHeight);
  showPanelWindow();
}

void panelPress(int16_t x, int16_t y) {
  if (x < screen.viewWidth || y > 250) return;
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
  int side;
  if (stripPoint(x, y, &side) && side != 0) {
    scrollPanel(side * pageRows);
    return;
  }
  dragging = true;
  scrollStart[0] = scrollCurrent[0] = x;
  scrollStart[1] = scrollCurrent[1] = y;
  drawPanel();
}

void panelMove(int16_t x, int16_t y) {
  const int candidate = scrollBase + (y - scrollStart[1]);
  if (candidate < leastOffset || candidate > mostOffset) return;
  scrollCurrent[0] = x;
  scrollCurrent[1] = y;
  drawPanel();
}

void scrollPanel(int rows) {
  const int s = scrollOffset();
  int target = s + rows;
  // Within 1 .. 200, but never against the asked direction (offset 0 stays
  // 0 when scrolled up).
  const int least = s < leastOffset ? s : leastOffset;
  target = target < least ? least : target > mostOffset ? mostOffset : target;
  if (target == s) return;
  scrollBase += target - s;  // a drag in progress goes on from the new place
  drawPanel();
}

void panelEndScrollDrag() {
  if (!dragging) return;
  scrollBase += scrollCurrent[1] - scrollStart[1];
  dragging = false;
  drawPanel();
}

void panelReleaseButton(int16_t x, int16_t y) {
  if (x >= screen.viewWidth && y <= 450) {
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
  for (const ButtonRecord* b = buttonPanel.table; b->pressed != 0xFFFF; ++b) {
    if (b->key1 == code || b->key2 == code) {
      activateButton(b->id);
      drawPanel();
      return;
    }
  }
}
