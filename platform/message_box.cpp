// Modal message box with an OK button. Headless (and wherever SDL cannot
// show one) the text goes to standard error as "message: TEXT".
#include <cstdio>

#include "platform/platform_internal.h"

namespace {
unsigned messageBoxesShown = 0;
}

void platformMessageBox(const char* text) {
  ++messageBoxesShown;
  if (!text) text = "";
  if (!headlessMode && sdlMessageBox(text)) return;
  fprintf(stderr, "message: %s\n", text);
  fflush(stderr);
}

unsigned platformMessageBoxCount() { return messageBoxesShown; }
