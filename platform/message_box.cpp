// Modal message box with an OK button. Headless (and wherever SDL cannot
// show one) the text goes to standard error as "message: TEXT", a line of
// its own for every line of the text.
#include <cstdio>
#include <cstring>

#include "platform/platform_internal.h"

namespace {
unsigned messageBoxesShown = 0;
}

void platformMessageBox(const char* text) {
  ++messageBoxesShown;
  if (!text) text = "";
  if (!headlessMode && sdlMessageBox(text)) return;
  // One "message: " line per line of the text.
  for (const char* line = text;;) {
    const char* end = strchr(line, '\n');
    const int length = end ? (int)(end - line) : (int)strlen(line);
    fprintf(stderr, "message: %.*s\n", length, line);
    if (!end) break;
    line = end + 1;
  }
  fflush(stderr);
}

unsigned platformMessageBoxCount() { return messageBoxesShown; }
