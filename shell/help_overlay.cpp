// The help overlay is drawn once, when it opens, into its own image and shown
// on the client area after every frame; it never touches frameBuffer, so the
// frame under it (also the single frame of mode 22) is unchanged when it
// closes.
#include "shell/help_overlay.h"

#include <cstdio>

#include "platform/platform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "core/fill_words.h"

namespace {

constexpr uint32_t backgroundColour = 0x101418, borderColour = 0x00FF00;
constexpr int margin = 12, lineHeight = 16, columnWidth = 200;

alignas(16) uint32_t helpImage[helpWidth * helpHeight];
bool open = false;
// The character message of the key press that closed the overlay comes
// right after it: it must not open the overlay again. Any other message in
// between means the closing key gave no character.
bool swallowCharacter = false;

const char* const groupTitles[buttonGroupCount] = {"VIEW", "RENDER", "MESH REPAIR", "EDITING", "FILES"};

// Keys that belong to no button, listed under the files.
const char* const otherKeys[] = {"M      merge a mesh", "N      load a mesh", "X      RAW texture",
                                 "Ctrl+S save as",     "Ctrl+O open",        "Ctrl+Z undo",
                                 "Ctrl+Y redo",        "Escape quit"};

const char* const mouseLines[] = {
    "MOUSE",
    "Left drag, viewport  turn the object (rotary goes to cust)",
    "Wheel, viewport      zoom            Home  reset the view",
    "Wheel, panel         scroll the panel by 25 rows a notch",
    "Strip beside thumb   page the panel; drag free space to scroll",
    "Right drag           move the texture (pipe editor: turn)",
    "Rest on a button     its description above the viewport",
};

void line(int column, int row, const char* text) {
  drawText(margin + column * columnWidth, margin + row * lineHeight, helpImage, helpWidth, helpHeight, text);
}

// The group's title and its buttons in id order, each as "keys  label",
// from `row` on; returns the row after the last.
int listGroup(int column, int row, ButtonGroup group) {
  line(column, row++, groupTitles[group]);
  for (uint16_t id = 1; id <= buttonCount; ++id) {
    if (buttonGroup(id) != group) continue;
    char keys[16], text[32];
    buttonKeyName(id, keys);
    std::snprintf(text, sizeof text, "%-7s%s", keys, button(id).label);
    line(column, row++, text);
  }
  return row;
}

void drawHelpImage() {
  fillWords(helpImage, (size_t)helpWidth * helpHeight, backgroundColour);
  drawRectOutline(0, 0, helpWidth - 1, helpHeight - 1, borderColour, helpImage, helpWidth, helpHeight);
  line(0, 0, "KEYS AND MOUSE                              any key closes this");
  int row = listGroup(0, 2, groupView);
  listGroup(0, row + 1, groupRender);
  listGroup(1, 2, groupRepair);
  row = listGroup(2, 2, groupEditing);
  row = listGroup(2, row + 1, groupFiles);
  for (const char* text : otherKeys) line(2, row++, text);
  row = 25;
  for (const char* text : mouseLines) line(0, row++, text);
}

}  // namespace

bool helpOverlayOpen() { return open; }

void openHelpOverlay() {
  if (!open) drawHelpImage();
  open = true;
}

void closeHelpOverlay() { open = false; }

bool helpOverlayTakesKey(uint32_t first) {
  const uint16_t key = (uint16_t)(first & 0xFFFF);
  if (open) {
    if (key == keyShift || key == keyControl) return true;
    closeHelpOverlay();
    swallowCharacter = true;
    return true;
  }
  swallowCharacter = false;
  // Shift+/ is where a US keyboard has '?' (also when no character message
  // comes, as without an input method); its '?' then finds the overlay open.
  if ((key == keyF1 || key == keySlash) && (first & keyModShift)) {
    openHelpOverlay();
    return true;
  }
  return false;
}

void helpOverlayCharacter(uint32_t code) {
  if (swallowCharacter) {
    swallowCharacter = false;
    return;
  }
  if (code == '?') openHelpOverlay();
}

void showHelpOverlay() {
  if (!open) return;
  const int width = viewWidth - helpLeft < helpWidth ? viewWidth - helpLeft : helpWidth;
  const int height = viewHeight + 30 - helpTop < helpHeight ? viewHeight + 30 - helpTop : helpHeight;
  if (width > 0 && height > 0) platformShowImage(helpImage, helpWidth, helpLeft, helpTop, width, height);
}

void helpOverlaySeesMessage(uint32_t kind) {
  if (kind != messageChar && kind != messageKeyDown) swallowCharacter = false;
}

const uint32_t* helpOverlayImage() { return helpImage; }
