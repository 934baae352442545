// Long work on a thread of its own. The window's thread serves the window
// in slices of a few milliseconds until the work has ended: the message
// queue emptied (Escape and the window's closing ask for the stop, the rest
// dropped), the progress line redrawn and presented every 50 ms. The join
// orders everything the work wrote before what the window's thread does next.
#include "shell/long_work.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/fill_words.h"
#include "core/progress.h"
#include "platform/platform.h"
#include "render/draw_text.h"
#include "shell/mesh_file_actions.h"
#include "shell/panel_images.h"
#include "shell/result_line.h"
#include "shell/status.h"

namespace {

constexpr double redrawSeconds = 0.05;
constexpr auto inputSlice = std::chrono::milliseconds(5);  // how long input waits at most
constexpr uint32_t barColour = 0x00FF00;  // the panel's outline green
constexpr int barWidth = 150;

int cancelAfterMilliseconds = -1;

struct Work {
  const std::function<void()>* work;
  std::mutex lock;
  std::condition_variable endedSignal;
  bool ended = false;

  // Waits up to one input slice for the end; true when the work has ended.
  bool waitForEnd() {
    std::unique_lock<std::mutex> hold(lock);
    return endedSignal.wait_for(hold, inputSlice, [this] { return ended; });
  }
};

void workEntry(void* argument) {
  Work* w = static_cast<Work*>(argument);
  (*w->work)();
  {
    std::lock_guard<std::mutex> hold(w->lock);
    w->ended = true;
  }
  w->endedSignal.notify_one();
}

// The stage text without its trailing dots and spaces.
std::string shownText(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '.' || text[end - 1] == ' ')) --end;
  return text.substr(0, end);
}

// Takes the window's input of the moment (Escape stops the work while it
// runs). A repaint is not input: it is asked for again once the work has
// ended, so a load's repaint comes after it whatever the work's timing.
// True when the window was closed.
bool repaintAsked = false;

bool serveInput(bool* quitSeen, int* quitCode, bool running) {
  bool closed = false;
  PlatformMessage m;
  while (platformPeekMessage(&m)) {
    if (m.kind == messageKeyDown && (m.first & 0xFFFF) == keyEscape) {
      if (running) progressRequestStop();
    } else if (m.kind == messageDestroy) {
      progressRequestStop();
      closed = true;
    } else if (m.kind == messagePaint) {
      repaintAsked = true;
    } else if (m.kind == messageQuit) {
      *quitSeen = true;
      *quitCode = (int)m.first;
    }
  }
  return closed;
}

void printReport(const char* text, int percent) {
  std::fprintf(stderr, "progress %s %d%%\n", shownText(text).c_str(), percent);
  std::fflush(stderr);
}

}  // namespace

void drawProgressLine() {
  // Once asked to stop, the work puts back what it changed: no bar then.
  const bool stopping = progressTaskStopping();
  std::string text = stopping ? "Cancelling " + progressTaskLabel() + " .." : shownText(progressStageText());
  if (text.empty()) text = progressTaskLabel();
  const double fraction = stopping ? -1.0 : progressFraction();
  fillWords(statusBuffer, 500 * 30, 0);
  drawText(5, 5, statusBuffer, 500, 30, text.c_str());
  if (fraction >= 0.0) {
    const int x = 5 + 8 * ((int)text.size() + 2);
    const int filled = (int)(fraction * (barWidth - 4));
    drawRectOutline(x, 6, x + barWidth - 1, 19, barColour, statusBuffer, 500, 30);
    for (int y = 8; y <= 17; ++y)
      for (int i = 0; i < filled; ++i) statusBuffer[y * 500 + x + 2 + i] = barColour;
    char percent[8];
    std::snprintf(percent, sizeof percent, "%d%%", (int)(fraction * 100.0));
    drawText(x + barWidth + 16, 5, statusBuffer, 500, 30, percent);
  }
  platformShowImage(statusBuffer, 500, 5, 5, 500, 30);
}

bool runLongWork(const char* label, const std::function<void()>& work) {
  if (progressTaskRunning()) {
    work();
    return true;
  }
  const int cancelAfter = cancelAfterMilliseconds;
  cancelAfterMilliseconds = -1;
  progressBeginTask(label);
  Work w;
  w.work = &work;
  const double start = platformSeconds();
  const uintptr_t thread = platformStartThread(workEntry, &w, -1);
  bool closed = false, quitSeen = false;
  int quitCode = 0;
  if (thread == 0) {
    workEntry(&w);  // no thread to be had: the work runs here, the window waits
  } else {
    // Short work ends before anything is drawn.
    double nextDraw = start + redrawSeconds;
    bool served = false;
    while (!w.waitForEnd()) {
      closed = serveInput(&quitSeen, &quitCode, true) || closed;
      served = true;
      const double now = platformSeconds();
      if (cancelAfter >= 0 && now - start >= cancelAfter / 1000.0) progressRequestStop();
      if (now >= nextDraw) {
        drawProgressLine();
        platformPresent();
        nextDraw = now + redrawSeconds;
      }
    }
    platformJoinThread(thread);
    // What came in while the work ended goes as well.
    if (served) closed = serveInput(&quitSeen, &quitCode, false) || closed;
  }
  if (repaintAsked) platformInvalidate();
  repaintAsked = false;
  progressEndTask();
  platformShowDeferredMessageBoxes();
  clearStatus();
  const bool cancelled = progressTaskCancelled();
  if (cancelled) {
    dropResultNote();
    setResultLine("Cancelled: " + std::string(label));
  }
  if (quitSeen) platformPostQuit(quitCode);
  if (closed) quitProgram();
  return !cancelled;
}

void cancelNextLongWorkAfter(int milliseconds) { cancelAfterMilliseconds = milliseconds; }

void printProgressReports() {
  setProgressReporter(printReport);
  setResultLinesPrinted(true);
}
