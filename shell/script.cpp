// The script: one command a line, '#' starts a comment. Commands run between
// frames, where the frame loop serves its message. Input commands become
// window messages, one served per frame: the first where the command is
// read, each further one after the next frame, and the next command runs
// after the frame that follows the last one. `frames N` and `perf N` let N
// frames go by. The other commands take no frame: `button` and `set` act at
// once, as a served click would, `view`, `shot` and `stats` report the last
// frame drawn, and the script reads on. A message the program posts itself
// (the repaint after a file is loaded) is served one per frame like the
// others, and the next command waits for it. A malformed line stops the run
// with its line number and exit code 2.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "mesh/analysis.h"
#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "render/transform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/long_pipe.h"
#include "shell/long_work.h"
#include "shell/result_line.h"
#include "shell/mesh_file_actions.h"
#include "shell/script_parse.h"
#include "shell/window_procedure.h"
#include "render/screen.h"
#include "render/draw_text.h"

namespace {

// Frame counts of `frames` and `perf` above this are taken as typing errors.
constexpr long maxScriptFrames = 100000000;

FILE* scriptFile = nullptr;
bool scriptRunning = false;
int lineNumber = 0;
std::deque<PlatformMessage> pendingInput;
int framesToRun = 0;
int perfFrames = 0;
std::vector<double> perfTimes;

void fail(const char* what) {
  std::fprintf(stderr, "script:%d: %s\n", lineNumber, what);
  scriptRunning = false;
  pendingInput.clear();
  framesToRun = 0;
  platformPostQuit(2);
}

// A file command that failed: the run ends with exit code 1 (what follows
// would work on the wrong mesh, or lose the result).
void failFile(const std::string& what) {
  std::fprintf(stderr, "script:%d: %s\n", lineNumber, what.c_str());
  scriptRunning = false;
  pendingInput.clear();
  framesToRun = 0;
  platformPostQuit(1);
}

void queueInput(uint32_t kind, uint32_t first, uint32_t second) { pendingInput.push_back({kind, first, second}); }

// Hands the next input message to the frame loop, which serves it before
// drawing the next frame.
void postNextInput() {
  platformPostMessage(pendingInput.front());
  pendingInput.pop_front();
}

// A panel activation served at once, between frames, as the frame loop
// would serve a click on the button.
void activateNow(uint16_t id) { windowProcedure(messageScriptButton, id, 0); }

void printStats() {
  // In the pipe editor the statistics are the curve's.
  const bool pipeEditing = buttonOption(buttonLongPipe) == pipeEditor;
  std::printf("stats vertices=%d faces=%d edges=%d collided=%d chunks=%d mode=%d\n",
              pipeEditing ? pipeCurve.vertexCount : meshStore.vertexCount, pipeEditing ? pipeCurve.faceCount : meshStore.faceCount,
              meshStore.edgeCount, analysis.collidedEdgeCount, analysis.chunkCount, renderMode());
  std::fflush(stdout);
}

void printPerf() {
  std::vector<double> t = perfTimes;
  std::sort(t.begin(), t.end());
  double median = t.empty() ? 0.0 : (t.size() % 2 ? t[t.size() / 2] : 0.5 * (t[t.size() / 2 - 1] + t[t.size() / 2]));
  double minimum = t.empty() ? 0.0 : t.front();
  std::printf("perf frames=%zu ms_median=%.3f ms_min=%.3f\n", t.size(), median * 1000.0, minimum * 1000.0);
  std::fflush(stdout);
}

// Runs one command. Returns false when the line is malformed.
bool runCommand(const std::vector<std::string>& w) {
  const std::string& c = w[0];
  uint32_t point;
  int32_t notches;
  if (c == "key" && w.size() == 2) {
    uint32_t code;
    if (!parseScriptKey(w[1], &code)) return false;
    queueInput(messageKeyDown, code, 0);
    uint16_t key = (uint16_t)code;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == keySpace)
      queueInput(messageChar, (code & keyModShift) || key < 'A' ? key : key + 32, 0);
    else if (key == keySlash)
      queueInput(messageChar, (code & keyModShift) ? '?' : '/', 0);
    queueInput(messageKeyUp, code, 0);
  } else if (c == "press" && parseScriptPoint(w, &point)) {
    queueInput(messageLeftDown, 1, point);
  } else if (c == "move" && parseScriptPoint(w, &point)) {
    queueInput(messageMouseMove, 0, point);
  } else if (c == "release" && parseScriptPoint(w, &point)) {
    queueInput(messageLeftUp, 0, point);
  } else if (c == "wheel" && parseScriptWheel(w, &point, &notches)) {
    queueInput(messageMouseWheel, (uint32_t)notches, point);
  } else if (c == "rpress" && parseScriptPoint(w, &point)) {
    queueInput(messageRightDown, 2, point);
  } else if (c == "rrelease" && parseScriptPoint(w, &point)) {
    queueInput(messageRightUp, 0, point);
  } else if (c == "button" && w.size() == 2) {
    uint16_t id = findButtonByLabel(w[1].c_str());
    if (id == 0) return false;
    activateNow(id);
  } else if (c == "set" && w.size() == 3) {
    uint16_t id = findButtonByLabel(w[1].c_str());
    long n;
    if (id == 0 || !parseScriptInteger(w[2], &n) || n < 0 || n >= button(id).optionCount) return false;
    // As an activation from option N - 1 would: the action sees option N.
    button(id).currentOption = (uint8_t)((n + button(id).optionCount - 1) % button(id).optionCount);
    activateNow(id);
  } else if (c == "frames" && w.size() == 2) {
    long n;
    if (!parseScriptInteger(w[1], &n) || n < 0 || n > maxScriptFrames) return false;
    framesToRun = (int)n;
  } else if (c == "perf" && w.size() == 2) {
    long n;
    if (!parseScriptInteger(w[1], &n) || n <= 0 || n > maxScriptFrames) return false;
    framesToRun = (int)n;
    perfFrames = (int)n;
    perfTimes.clear();
  } else if (c == "answer" && w.size() == 2) {
    platformQueueChooserAnswer(w[1].c_str());
  } else if (c == "cancel" && w.size() == 1) {
    platformQueueChooserAnswer("");
  } else if ((c == "open" || c == "merge") && w.size() == 2) {
    std::string reason;
    if (!loadFurtherMesh(c == "open" ? meshLoadReplace : meshLoadMerge, w[1].c_str(), &reason))
      failFile("cannot read '" + w[1] + "': " + reason);
  } else if (c == "save" && w.size() == 2) {
    clearResultLine();
    if (!saveMeshAs(w[1].c_str())) failFile("cannot write '" + w[1] + "'");
  } else if (c == "cancel-after" && w.size() == 2) {
    long ms;
    if (!parseScriptInteger(w[1], &ms) || ms < 0 || ms > 86400000) return false;
    cancelNextLongWorkAfter((int)ms);
  } else if (c == "stats" && w.size() == 1) {
    printStats();
  } else if (c == "angles" && w.size() == 1) {
    std::printf("angles x=%d y=%d z=%d\n", viewTransform.angleX, viewTransform.angleY, viewTransform.angleZ);
    std::fflush(stdout);
  } else if (c == "shot" && w.size() == 2) {
    if (!writePng(w[1].c_str(), platformClientPixels(), platformClientWidth(), platformClientHeight(),
                  platformClientWidth())) {
      std::fprintf(stderr, "script:%d: cannot write %s\n", lineNumber, w[1].c_str());
    }
  } else if (c == "view" && w.size() == 2) {
    if (!writePng(w[1].c_str(), screen.frameBuffer, screen.viewWidth, screen.viewHeight, screen.viewWidth))
      std::fprintf(stderr, "script:%d: cannot write %s\n", lineNumber, w[1].c_str());
  } else if (c == "quit" && w.size() == 1) {
    queueInput(messageQuit, 0, 0);
  } else {
    return false;
  }
  return true;
}

// Reads the next non-empty line into words; false at the end of the script.
bool nextLine(std::vector<std::string>* words) {
  char buffer[4096];
  while (scriptFile && std::fgets(buffer, sizeof buffer, scriptFile)) {
    ++lineNumber;
    *words = scriptLineWords(buffer);
    if (!words->empty()) return true;
  }
  return false;
}

// The open-file dialog found no queued answer: read on to the next line,
// which must answer it.
bool readDialogAnswer() {
  if (!scriptRunning) return false;
  std::vector<std::string> words;
  if (!nextLine(&words)) return false;
  if ((words[0] == "answer" && words.size() == 2) || (words[0] == "cancel" && words.size() == 1)) {
    runCommand(words);
    return true;
  }
  // `open PATH` answers the start-up dialog, so a batch script can begin
  // with the file it works on.
  if (words[0] == "open" && words.size() == 2) {
    platformQueueChooserAnswer(words[1].c_str());
    return true;
  }
  fail("the open-file dialog is waiting for 'answer PATH', 'open PATH' or 'cancel'");
  return false;
}

}  // namespace

bool scriptOpen(const char* path) {
  scriptFile = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "r");
  if (!scriptFile) return false;
  scriptRunning = true;
  lineNumber = 0;
  platformChooserAnswerSource = readDialogAnswer;
  return true;
}

bool scriptIsActive() { return scriptRunning || !pendingInput.empty() || framesToRun > 0; }

void scriptStep() {
  if (framesToRun > 0) {
    if (perfFrames > 0) perfTimes.push_back(lastRenderSeconds);
    if (--framesToRun > 0) return;
    if (perfFrames > 0) {
      perfFrames = 0;
      printPerf();
    }
  }
  if (platformMessagePending()) return;
  if (!pendingInput.empty()) {
    postNextInput();
    return;
  }
  std::vector<std::string> words;
  while (scriptRunning) {
    if (!nextLine(&words)) {
      scriptRunning = false;
      if (platformIsHeadless()) platformPostQuit(0);
      return;
    }
    if (words[0] == "\x01" || !runCommand(words)) {
      fail("malformed line");
      return;
    }
    if (!pendingInput.empty()) {
      postNextInput();  // the first one is served between these very frames
      return;
    }
    if (framesToRun > 0 || platformMessagePending()) return;
  }
}
