// The quit question. It is drawn in the progress line like the panel's own
// texts (white on black, framed in the panel's green) and answered by the
// next key press or click; the frame loop is not running meanwhile, so the
// window's other messages wait or, for repaints, are served here.
#include "shell/quit_guard.h"

#include "core/fill_words.h"
#include "platform/platform.h"
#include "render/draw_text.h"
#include "render/screen.h"
#include "shell/app.h"
#include "shell/panel_images.h"
#include "shell/status.h"
#include "shell/window_procedure.h"

namespace {

bool asksInHeadless = false;  // set by tests only

constexpr uint32_t frameColour = 0x00FF00;  // the panel's outlines
const char question[] = "Quit without saving? (Y/N)";

void showQuestion() {
  fillWords(statusBuffer, 500 * 30, 0);
  drawText(9, 6, statusBuffer, 500, 30, question);
  drawRectOutline(2, 2, 9 + 8 * (int)(sizeof question - 1) + 4, 25, frameColour, statusBuffer, 500, 30);
  platformShowImage(statusBuffer, 500, 5, 5, 500, 30);
  platformPresent();
}

bool isModifier(uint32_t key) { return key == keyShift || key == keyControl; }

}  // namespace

bool quitGuardAsks() { return !platformIsHeadless() || asksInHeadless; }
void setQuitGuardInHeadless(bool asks) { asksInHeadless = asks; }

bool askQuitWithoutSaving() {
  showQuestion();
  bool quit = false;
  for (;;) {
    PlatformMessage m;
    platformWaitMessage(&m);
    if (m.kind == messageKeyDown) {
      const uint32_t key = m.first & 0xFFFF;
      if (isModifier(key)) continue;
      quit = key == 'Y';
      break;
    }
    if (m.kind == messageLeftDown || m.kind == messageRightDown || m.kind == messageDestroy) break;
    if (m.kind == messageQuit) {  // a quit already on its way goes on
      platformPostMessage(m);
      quit = false;
      break;
    }
    if (m.kind == messagePaint) {
      windowProcedure(m.kind, m.first, m.second);
      showQuestion();
    }
  }
  clearStatus();
  return quit;
}
