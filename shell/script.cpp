// The script: one command a line, '#' starts a comment. Input commands
// become window messages, fed to the frame loop one per frame; the others act
// between frames once every earlier message has been served. A malformed line
// stops the run with its line number and exit code 2.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/screen.h"
#include "shell/text.h"

namespace {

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

std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return {"\x01"};  // unterminated quote
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

bool parseInt(const std::string& text, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 0);
  return *end == 0;
}

// A key name: A..Z, 0..9, F1..F12, Space, Tab, Escape, Up, KPAdd,
// KPSubtract or a number such as 0x1E, optionally after Ctrl+ and Shift+.
bool parseKey(std::string name, uint32_t* code) {
  uint32_t modifiers = 0;
  for (;;) {
    if (name.rfind("Ctrl+", 0) == 0) { modifiers |= keyModCtrl; name = name.substr(5); continue; }
    if (name.rfind("Shift+", 0) == 0) { modifiers |= keyModShift; name = name.substr(6); continue; }
    break;
  }
  uint32_t key = 0;
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
    key = (uint32_t)name[0];
  } else if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
    key = (uint32_t)(name[0] - 'a' + 'A');
  } else if (name.size() >= 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
    long n;
    if (!parseInt(name.substr(1), &n) || n < 1 || n > 12) return false;
    key = keyF1 + (uint32_t)(n - 1);
  } else if (name == "Space") {
    key = keySpace;
  } else if (name == "Tab") {
    key = keyTab;
  } else if (name == "Escape") {
    key = keyEscape;
  } else if (name == "Up") {
    key = keyUp;
  } else if (name == "KPAdd") {
    key = keyKeypadAdd;
  } else if (name == "KPSubtract") {
    key = keyKeypadSubtract;
  } else {
    long n;
    if (name.rfind("0x", 0) != 0 || !parseInt(name, &n) || n <= 0 || n > 0xFF) return false;
    key = (uint32_t)n;
  }
  *code = key | modifiers;
  return true;
}

void queueInput(uint32_t kind, uint32_t first, uint32_t second) { pendingInput.push_back({kind, first, second}); }

bool parsePoint(const std::vector<std::string>& w, uint32_t* point) {
  long x, y;
  if (w.size() != 3 || !parseInt(w[1], &x) || !parseInt(w[2], &y) || x < -32768 || x > 32767 || y < -32768 ||
      y > 32767)
    return false;
  *point = packPoint((int)x, (int)y);
  return true;
}

void printStats() {
  std::printf("stats vertices=%d faces=%d edges=%d collided=%d chunks=%d mode=%d\n", vertexCount, faceCount,
              edgeCount, collidedEdgeCount, chunkCount, renderMode());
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
  if (c == "key" && w.size() == 2) {
    uint32_t code;
    if (!parseKey(w[1], &code)) return false;
    queueInput(messageKeyDown, code, 0);
    uint16_t key = (uint16_t)code;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == keySpace)
      queueInput(messageChar, (code & keyModShift) || key < 'A' ? key : key + 32, 0);
    queueInput(messageKeyUp, code, 0);
  } else if (c == "press" && parsePoint(w, &point)) {
    queueInput(messageLeftDown, 1, point);
  } else if (c == "move" && parsePoint(w, &point)) {
    queueInput(messageMouseMove, 0, point);
  } else if (c == "release" && parsePoint(w, &point)) {
    queueInput(messageLeftUp, 0, point);
  } else if (c == "rpress" && parsePoint(w, &point)) {
    queueInput(messageRightDown, 2, point);
  } else if (c == "rrelease" && parsePoint(w, &point)) {
    queueInput(messageRightUp, 0, point);
  } else if (c == "button" && w.size() == 2) {
    uint16_t id = findButtonByLabel(w[1].c_str());
    if (id == 0) return false;
    queueInput(messageScriptButton, id, 0);
  } else if (c == "set" && w.size() == 3) {
    uint16_t id = findButtonByLabel(w[1].c_str());
    long n;
    if (id == 0 || !parseInt(w[2], &n) || n < 0 || n >= button(id).optionCount) return false;
    // As an activation from option N - 1 would: the action sees option N.
    button(id).currentOption = (uint8_t)((n + button(id).optionCount - 1) % button(id).optionCount);
    queueInput(messageScriptButton, id, 0);
  } else if (c == "frames" && w.size() == 2) {
    long n;
    if (!parseInt(w[1], &n) || n < 0) return false;
    framesToRun = (int)n;
  } else if (c == "perf" && w.size() == 2) {
    long n;
    if (!parseInt(w[1], &n) || n <= 0) return false;
    framesToRun = (int)n;
    perfFrames = (int)n;
    perfTimes.clear();
  } else if (c == "answer" && w.size() == 2) {
    platformQueueChooserAnswer(w[1].c_str());
  } else if (c == "cancel" && w.size() == 1) {
    platformQueueChooserAnswer("");
  } else if (c == "stats" && w.size() == 1) {
    printStats();
  } else if (c == "shot" && w.size() == 2) {
    if (!writePng(w[1].c_str(), platformClientPixels(), platformClientWidth(), platformClientHeight(),
                  platformClientWidth())) {
      std::fprintf(stderr, "script:%d: cannot write %s\n", lineNumber, w[1].c_str());
    }
  } else if (c == "view" && w.size() == 2) {
    if (!writePng(w[1].c_str(), frameBuffer, viewWidth, viewHeight, viewWidth))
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
    std::string line(buffer);
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    *words = splitWords(line);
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
  fail("the open-file dialog is waiting for 'answer PATH' or 'cancel'");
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
    if (--framesToRun == 0 && perfFrames > 0) {
      perfFrames = 0;
      printPerf();
    }
    return;
  }
  if (platformMessagePending()) return;
  if (!pendingInput.empty()) {
    PlatformMessage m = pendingInput.front();
    pendingInput.pop_front();
    if (m.kind == messageQuit)
      platformPostQuit(0);
    else
      platformPostMessage(m);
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
    if (!pendingInput.empty() || framesToRun > 0) {
      // Serve the first input message in this very frame.
      if (framesToRun == 0) scriptStep();
      return;
    }
  }
}
