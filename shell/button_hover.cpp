// Button descriptions on hover, drawn every frame in the system font over
// the band above the viewport, where the mode name otherwise goes.
#include "shell/button_hover.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "shell/buttons.h"
#include "shell/panel.h"
#include "render/screen.h"
#include "shell/status.h"

namespace {

bool cursorKnown = false;
int16_t cursor[2] = {0, 0};
uint16_t restingOn = 0;
double restingSince = 0.0;
bool descriptionShown = false;

}  // namespace

void noteCursor(int16_t x, int16_t y) {
  cursorKnown = true;
  cursor[0] = x;
  cursor[1] = y;
}

void noteCursorLeft() { cursorKnown = false; }

uint16_t hoveredButton(double now) {
  const uint16_t id = cursorKnown ? panelButtonAt(cursor[0], cursor[1]) : 0;
  if (id != restingOn) {
    restingOn = id;
    restingSince = now;
  }
  return id != 0 && now - restingSince >= hoverDelaySeconds ? id : 0;
}

void describeButton(uint16_t id, char* text, size_t capacity) {
  char label[11];
  std::memcpy(label, button(id).label, sizeof label);
  for (int n = 10; n > 0 && label[n - 1] == ' '; --n) label[n - 1] = 0;
  char keys[16];
  buttonKeyName(id, keys);
  if (keys[0])
    std::snprintf(text, capacity, "%s  %s  - %s", label, keys, buttonDescription(id));
  else
    std::snprintf(text, capacity, "%s  - %s", label, buttonDescription(id));
}

bool showHoveredDescription(double now) {
  const uint16_t id = hoveredButton(now);
  if (id == 0) {
    if (descriptionShown) clearStatus();  // the description was longer than the mode name
    descriptionShown = false;
    return false;
  }
  // As wide as the band, padded with spaces so no earlier text shows through.
  char text[256];
  describeButton(id, text, sizeof text);
  int cells = (viewWidth - 10) / 8;
  if (cells > (int)sizeof text - 1) cells = (int)sizeof text - 1;
  if (cells <= 0) return false;
  for (size_t n = std::strlen(text); (int)n < cells; ++n) text[n] = ' ';
  text[cells] = 0;
  platformDrawText(10, 10, text, cells);
  descriptionShown = true;
  return true;
}

void resetHover() {
  cursorKnown = false;
  restingOn = 0;
  restingSince = 0.0;
  descriptionShown = false;
}
