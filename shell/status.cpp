// The progress line: drawn straight onto the window so it is visible before
// the long work that follows starts (nothing serves messages meanwhile).
#include "shell/status.h"

#include <cstdio>

#include "core/progress.h"
#include "platform/platform.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/panel_images.h"
#include "shell/result_line.h"

// Off the window's thread (long work) the text becomes the work's stage,
// which the window's thread draws itself.
void showStatus(const char* text) {
  if (!platformOnWindowThread()) {
    if (progressTaskRunning()) announceProgress(text);
    return;
  }
  fillWords(statusBuffer, 500 * 30, 0);
  drawText(5, 5, statusBuffer, 500, 30, text);
  platformShowImage(statusBuffer, 500, 5, 5, 500, 30);
  platformPresent();
}

void reportSetAsideVertices(int32_t count) {
  if (count <= 0) return;
  char text[80];
  std::snprintf(text, sizeof text, "%d %s with non-finite coordinates set aside", (int)count,
                count == 1 ? "vertex" : "vertices");
  // Long work ends with its result line: the note goes there.
  if (progressTaskRunning())
    addResultNote(text);
  else
    showStatus(text);
}

void clearStatus() {
  if (!platformOnWindowThread()) return;
  // One black row shown 30 times over the band above the viewport.
  static const uint32_t black[4096] = {};
  const int width = screen.viewWidth < 4096 ? screen.viewWidth : 4096;
  platformShowImage(black, 0, 0, 0, width, 30);
}

namespace {

// The lower layers' progress reports become the progress line.
const bool progressLineInstalled = (setProgressDisplay(showStatus, clearStatus), true);

}  // namespace
