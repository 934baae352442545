// Modal message box with an OK button. Headless (and wherever SDL cannot
// show one) the text goes to standard error as "message: TEXT", a line of
// its own for every line of the text.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform_internal.h"

namespace {
std::atomic<unsigned> messageBoxesShown{0};
// Boxes asked for off the window's thread, shown when that thread is back.
std::mutex deferredLock;
std::vector<std::string> deferredTexts;

// One "message: " line per line of the text.
void printMessage(const char* text) {
  for (const char* line = text;;) {
    const char* end = strchr(line, '\n');
    const int length = end ? (int)(end - line) : (int)strlen(line);
    fprintf(stderr, "message: %.*s\n", length, line);
    if (!end) break;
    line = end + 1;
  }
  fflush(stderr);
}
}

void platformMessageBox(const char* text) {
  ++messageBoxesShown;
  if (!text) text = "";
  if (!headlessMode && !platformOnWindowThread()) {
    std::lock_guard<std::mutex> hold(deferredLock);
    deferredTexts.push_back(text);
    return;
  }
  if (!headlessMode && sdlMessageBox(text)) return;
  printMessage(text);
}

unsigned platformMessageBoxCount() { return messageBoxesShown; }

void platformShowDeferredMessageBoxes() {
  std::vector<std::string> texts;
  {
    std::lock_guard<std::mutex> hold(deferredLock);
    texts.swap(deferredTexts);
  }
  for (const std::string& text : texts)
    if (!sdlMessageBox(text.c_str())) printMessage(text.c_str());
}
