// The command panel's mouse side: buttons armed by a left press and
// activated by a release over them, and the vertical scroll of the panel
// window by a drag on free panel space.
#pragma once

#include <cstdint>

// x1 <= x < x2 and y1 <= y < y2, on signed 16-bit values.
bool pointInRect(int16_t x, int16_t y, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Client positions of a left press, of a cursor move while a scroll drag is
// active, and of a left release.
void panelPress(int16_t x, int16_t y);
void panelMove(int16_t x, int16_t y);
void panelRelease(int16_t x, int16_t y);
// The two halves of panelRelease, for the window procedure, which ends the
// viewport drags between them: end a scroll drag; then activate the armed
// button under the cursor and redraw the panel.
void panelEndScrollDrag();
void panelReleaseButton(int16_t x, int16_t y);

// Scrolls the panel window by `rows` (positive: towards the lower buttons),
// within offsets 1 .. 200, and redraws the panel. The wheel and the clicks on
// the strip beside the thumb use it.
void scrollPanel(int rows);

// Key hints: the keys that reach a button, in the small font, drawn in this
// colour at the foot of the button, never higher than this many rows below
// the button's top (the first row under the labels' letters).
constexpr uint32_t keyHintColour = 0x909090;
constexpr int keyHintRow = 12;

// The id of the button shown under the client point in the panel window, or 0.
uint16_t panelButtonAt(int16_t x, int16_t y);

bool scrollDragActive();
// First panelBuffer row shown in the panel window.
int scrollOffset();
// Back to the start state: no drag, offset 0.
void resetPanelScroll();

// Shows rows scrollOffset .. scrollOffset + 249 of panelBuffer at (viewWidth, 0).
void showPanelWindow();

// Draws the panel's buttons into panelBuffer.
void drawPanel();
// Activates the first button with key `code` (either of its two keys) and
// redraws the panel; nothing for a key no button has.
void pressHotkey(uint16_t code);
