// The result line of the last action.
#include "shell/result_line.h"

#include <cstdio>

#include "platform/platform.h"
#include "shell/status.h"

namespace {

std::string resultText;  // "" when none is shown
// Notes wait here for the next setResultLine, which appends and empties them; clearResultLine
// leaves them waiting.
std::string pendingNote;
bool resultsPrinted = false;

}  // namespace

void setResultLine(const std::string& text) {
  resultText = text;
  // With an empty text the note becomes the whole line, without a leading "; ".
  if (!pendingNote.empty()) resultText += (resultText.empty() ? "" : "; ") + pendingNote;
  pendingNote.clear();
  if (resultsPrinted && !resultText.empty()) {
    std::fprintf(stderr, "result %s\n", resultText.c_str());
    std::fflush(stderr);
  }
}

void clearResultLine() {
  // With no result held, the status is left untouched.
  if (resultText.empty()) return;
  resultText.clear();
  clearStatus();
}

void drawResultLine(int x, int width) {
  // Eight pixels a character: a width of 100 has room for 12, and longer text is cut there.
  const int room = width / 8;
  if (resultText.empty() || room <= 0) return;
  const int length = (int)resultText.size() < room ? (int)resultText.size() : room;
  platformDrawText(x, 10, resultText.c_str(), length);
}

const std::string& resultLine() { return resultText; }

void addResultNote(const std::string& note) {
  pendingNote += (pendingNote.empty() ? "" : "; ") + note;
}

void dropResultNote() { pendingNote.clear(); }

void setResultLinesPrinted(bool printed) { resultsPrinted = printed; }
