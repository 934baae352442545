// The description of the panel button under the cursor: once the cursor has
// rested on a button for half a second, the band above the viewport shows
// "label  keys  - description" in place of the render mode's name, until the
// cursor leaves the button.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr double hoverDelaySeconds = 0.5;

// The cursor's latest client position, and that it left the window.
void noteCursor(int16_t x, int16_t y);
void noteCursorLeft();
// The button whose description is due at `now` (seconds, any steady clock),
// or 0. The rest starts again whenever the button under the cursor changes,
// also when the panel scrolls under a still cursor.
uint16_t hoveredButton(double now);
// "Rm red ver  Q  - weld vertices ...": the label without its padding, the
// keys that reach the button when there are any, the description; cut to
// the capacity.
void describeButton(uint16_t id, char* text, size_t capacity);
// Draws the due description over the band above the viewport and returns
// true, or returns false so the frame writes the mode name (clearing the band
// first when a description was shown the frame before).
bool showHoveredDescription(double now);
// The start state: no cursor, nothing shown.
void resetHover();
