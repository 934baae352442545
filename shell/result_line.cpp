// The result line of the last action.
#include "shell/result_line.h"

#include <cstdio>

#include "platform/platform.h"
#include "shell/status.h"

namespace {

std::string resultText;  // "" when none is shown
bool resultsPrinted = false;

}  // namespace

void setResultLine(const std::string& text) {
  resultText = text;
  if (resultsPrinted && !text.empty()) {
    std::fprintf(stderr, "result %s\n", text.c_str());
    std::fflush(stderr);
  }
}

void clearResultLine() {
  if (resultText.empty()) return;
  resultText.clear();
  clearStatus();
}

void drawResultLine(int x, int width) {
  const int room = width / 8;
  if (resultText.empty() || room <= 0) return;
  const int length = (int)resultText.size() < room ? (int)resultText.size() : room;
  platformDrawText(x, 10, resultText.c_str(), length);
}

const std::string& resultLine() { return resultText; }

void setResultLinesPrinted(bool printed) { resultsPrinted = printed; }
