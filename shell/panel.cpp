// Command panel: hotkeys activate the first button carrying the key.
#include "shell/app.h"
#include "shell/buttons.h"

void pressHotkey(uint16_t code) {
  for (int i = 0; buttonTable[i].pressed != 0xFFFF; ++i) {
    if (buttonTable[i].key1 == code || buttonTable[i].key2 == code) {
      activateButton(buttonTable[i].id);
      drawPanel();
      return;
    }
  }
}

void drawPanel() {}
