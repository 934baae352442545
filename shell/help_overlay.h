// The help overlay: `?` (or Shift+F1, since F1 is `mot. blur`) shows, over
// the viewport, the buttons in their groups with the keys that reach them and
// what the mouse does. Any key closes it, and that key does nothing else.
#pragma once

#include <cstdint>

constexpr int helpWidth = 608, helpHeight = 540;
// Where the overlay's top-left corner sits in the client area.
constexpr int helpLeft = 16, helpTop = 46;

bool helpOverlayOpen();
void openHelpOverlay();
void closeHelpOverlay();
// A key press (code and modifier bits). True when the overlay took it: any
// key but a lone Shift or Ctrl closes an open overlay; Shift+F1 and Shift+/
// open it.
bool helpOverlayTakesKey(uint32_t first);
// A character message: '?' opens the overlay (from whatever key the
// keyboard layout has it on), unless it is the character of the key press
// that has just closed it.
void helpOverlayCharacter(uint32_t code);
// Every message the window procedure serves, before it is handled.
void helpOverlaySeesMessage(uint32_t kind);
// Shows the open overlay over the viewport, cut to the viewport's size.
void showHelpOverlay();
// The overlay's picture, helpWidth x helpHeight pixels.
const uint32_t* helpOverlayImage();
