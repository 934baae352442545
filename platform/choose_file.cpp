// The open-file chooser. With the SDL backend it is a modal box drawn into
// the client area in the system font, run by its own loop over
// platformPeekMessage: Up/Down (PageUp/PageDown, Home/End) move the
// selection, Return opens a directory or chooses a file, Backspace goes to
// the parent, Tab cycles the filter, Escape cancels, typed characters edit a
// name line that Return then takes relative to the shown directory; a click
// selects an entry and a click on the selected entry opens it. The window's
// picture is saved on entry and put back on exit, and a repaint is asked for.
//
// In the save mode Return on a file takes its name into the name line; Return
// on a typed name that has no extension adds the shown filter's one (when it
// has a single "*.ext"), refuses a name whose folder does not exist, and asks
// "overwrite? Y/N" before a file that exists is chosen.
// The headless backend answers from a queue filled by the script.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/file_chooser.h"
#include "platform/platform_internal.h"

bool (*platformChooserAnswerSource)() = nullptr;

namespace {

const uint32_t inkWhite = 0xFFFFFF, inkBlack = 0x000000, inkFolder = 0x9FD0FF, inkGrey = 0xC0C0C0;

struct Chooser {
  char* path;
  int capacity;
  const FileFilter* filters;
  int filterCount;
  int filter;
  std::string directory;
  std::vector<ChooserEntry> entries;
  bool readable;
  int selected;  // -1 when the listing is empty
  int top;       // first entry shown
  std::string typed;
  bool saving;             // the save mode
  std::string overwrite;   // the existing file whose overwriting waits for Y/N
  bool acceptChars;  // set by the first key press inside the chooser
  bool done;
  bool chosen;
  // Layout in character cells, from the client size.
  int columns, rows, listRows, boxX, boxY;
};

Chooser chooser;
std::deque<std::string> queuedAnswers;

const char* currentPattern() { return chooser.filterCount ? chooser.filters[chooser.filter].pattern : "*.*"; }

void layOut() {
  chooser.columns = std::clamp((clientImage.width - 24) / 8, 24, 96);
  chooser.rows = std::clamp((clientImage.height - 24) / 16, 9, 32);
  chooser.listRows = chooser.rows - 5;
  chooser.boxX = std::max(0, (clientImage.width - (chooser.columns * 8 + 16)) / 2);
  chooser.boxY = std::max(0, (clientImage.height - (chooser.rows * 16 + 16)) / 2);
}

int cellX(int column) { return chooser.boxX + 8 + column * 8; }
int cellY(int row) { return chooser.boxY + 8 + row * 16; }

void drawCells(int row, int column, const std::string& text, uint32_t ink, uint32_t paper) {
  int room = chooser.columns - column;
  drawClientText(cellX(column), cellY(row), text.c_str(), std::min((int)text.size(), std::max(room, 0)), ink, paper);
}

// The tail of a long text, marked with "..." (paths: the end matters most).
std::string fitTail(const std::string& text, int width) {
  if ((int)text.size() <= width) return text;
  if (width <= 3) return text.substr(text.size() - (size_t)std::max(width, 0));
  return "..." + text.substr(text.size() - (size_t)(width - 3));
}

// The head of a long text, marked with ">".
std::string fitHead(const std::string& text, int width) {
  if ((int)text.size() <= width) return text;
  return width <= 1 ? text.substr(0, (size_t)std::max(width, 0)) : text.substr(0, (size_t)width - 1) + ">";
}

const char* buttonsText() { return chooser.saving ? "[Save] [Cancel]" : "[Open] [Cancel]"; }
int buttonsColumn() { return chooser.columns - (int)strlen(buttonsText()); }

void draw() {
  layOut();
  int width = chooser.columns * 8 + 16, height = chooser.rows * 16 + 16;
  fillClientRect(chooser.boxX, chooser.boxY, width, height, inkBlack);
  fillClientRect(chooser.boxX + 2, chooser.boxY + 2, width - 4, 1, inkGrey);
  fillClientRect(chooser.boxX + 2, chooser.boxY + height - 3, width - 4, 1, inkGrey);
  fillClientRect(chooser.boxX + 2, chooser.boxY + 2, 1, height - 4, inkGrey);
  fillClientRect(chooser.boxX + width - 3, chooser.boxY + 2, 1, height - 4, inkGrey);

  int count = (int)chooser.entries.size();
  std::string title = chooser.saving ? "Save As" : "Open";
  std::string where = count > chooser.listRows
                          ? std::to_string(chooser.top + 1) + "-" +
                                std::to_string(std::min(count, chooser.top + chooser.listRows)) + " of " + std::to_string(count)
                          : std::to_string(count) + (count == 1 ? " entry" : " entries");
  title += std::string((size_t)std::max(1, chooser.columns - (int)title.size() - (int)where.size()), ' ') + where;
  drawCells(0, 0, fitHead(title, chooser.columns), inkBlack, inkGrey);
  drawCells(1, 0, "Look in: " + fitTail(chooser.directory, chooser.columns - 9), inkWhite, inkBlack);

  for (int line = 0; line < chooser.listRows; ++line) {
    int index = chooser.top + line;
    if (index >= count) {
      if (index == 0 && !chooser.readable) drawCells(2, 2, "(this directory cannot be read)", inkGrey, inkBlack);
      break;
    }
    const ChooserEntry& entry = chooser.entries[(size_t)index];
    std::string label = " " + entry.name + (entry.directory ? "/" : "");
    label = fitHead(label, chooser.columns - 1);
    label += std::string((size_t)(chooser.columns - (int)label.size()), ' ');
    bool current = index == chooser.selected;
    uint32_t ink = entry.directory ? inkFolder : inkWhite;
    drawCells(2 + line, 0, label, current ? inkBlack : ink, current ? ink : inkBlack);
  }

  int nameRow = chooser.rows - 3;
  drawCells(nameRow, 0, "File name: " + fitTail(chooser.typed + "_", chooser.columns - 11), inkWhite, inkBlack);
  const char* shown = chooser.filterCount ? chooser.filters[chooser.filter].shown : "All files (*.*)";
  drawCells(nameRow + 1, 0, fitHead(std::string("Files of type: ") + shown, chooser.columns), inkWhite, inkBlack);
  if (!chooser.overwrite.empty()) {
    const std::string ask = chooserBaseName(chooser.overwrite) + " exists: overwrite? Y/N";
    drawCells(nameRow + 2, 0, fitTail(ask, std::max(0, buttonsColumn() - 1)), inkBlack, inkWhite);
  } else {
    drawCells(nameRow + 2, 0, fitHead("Tab type  Bksp up  Esc cancel", std::max(0, buttonsColumn() - 1)), inkGrey,
              inkBlack);
  }
  drawCells(nameRow + 2, buttonsColumn(), buttonsText(), inkWhite, inkBlack);
}

void keepSelectionVisible() {
  int count = (int)chooser.entries.size();
  if (count == 0) {
    chooser.selected = -1;
    chooser.top = 0;
    return;
  }
  chooser.selected = std::clamp(chooser.selected, 0, count - 1);
  if (chooser.selected < chooser.top) chooser.top = chooser.selected;
  if (chooser.selected >= chooser.top + chooser.listRows) chooser.top = chooser.selected - chooser.listRows + 1;
  chooser.top = std::clamp(chooser.top, 0, std::max(0, count - chooser.listRows));
}

// Lists `directory` and selects the entry called `select` (else the first).
void showDirectory(const std::string& directory, const std::string& select) {
  chooser.directory = directory;
  chooser.readable = chooserReadDirectory(directory, currentPattern(), &chooser.entries);
  chooser.selected = 0;
  chooser.top = 0;
  for (size_t i = 0; i < chooser.entries.size(); ++i)
    if (chooser.entries[i].name == select) chooser.selected = (int)i;
  keepSelectionVisible();
}

void goToParent() {
  if (chooser.directory == "/") return;
  showDirectory(chooserParentDirectory(chooser.directory), chooserBaseName(chooser.directory));
}

void cycleFilter(int step) {
  if (chooser.filterCount == 0) return;
  chooser.filter = (chooser.filter + step + chooser.filterCount) % chooser.filterCount;
  std::string keep = chooser.selected >= 0 ? chooser.entries[(size_t)chooser.selected].name : "";
  showDirectory(chooser.directory, keep);
}

void choosePath(const std::string& path) {
  if (!chooserPathFits(path, chooser.capacity)) {
    platformMessageBox("Path too long.");
    return;
  }
  struct stat info;
  if (!chooser.saving && stat(path.c_str(), &info) != 0) {
    platformMessageBox("File not found.");
    return;
  }
  memcpy(chooser.path, path.c_str(), path.size() + 1);
  chooser.chosen = true;
  chooser.done = true;
}

void openSelected() {
  if (chooser.selected < 0) return;
  const ChooserEntry entry = chooser.entries[(size_t)chooser.selected];
  if (entry.name == "..") goToParent();
  else if (entry.directory) showDirectory(chooserJoinPath(chooser.directory, entry.name), "");
  else if (chooser.saving) chooser.typed = entry.name;
  else choosePath(chooserJoinPath(chooser.directory, entry.name));
}

// The save mode's Return on a typed file name.
void saveTyped(std::string target) {
  if (chooserBaseName(target).find('.') == std::string::npos) target += chooserPatternExtension(currentPattern());
  struct stat info;
  if (stat(chooserParentDirectory(target).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    platformMessageBox("No such folder.");
    return;
  }
  if (stat(target.c_str(), &info) == 0) {
    chooser.overwrite = target;  // asked before it is chosen
    return;
  }
  choosePath(target);
}

void openTyped() {
  std::string target = chooserJoinPath(chooser.directory, chooser.typed);
  struct stat info;
  if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    chooser.typed.clear();
    showDirectory(target, "");
  } else if (chooser.saving) {
    saveTyped(target);
  } else {
    choosePath(target);
  }
}

// While "overwrite? Y/N" is asked: Y or Return chooses the file, N or
// Escape goes back to the listing; other keys wait.
void answerOverwrite(uint32_t key) {
  if (key == 'Y' || key == keyReturn) {
    const std::string target = chooser.overwrite;
    chooser.overwrite.clear();
    choosePath(target);
  } else if (key == 'N' || key == keyEscape) {
    chooser.overwrite.clear();
  }
}

void pressKey(uint32_t first) {
  chooser.acceptChars = true;
  uint32_t key = first & 0xFFFF;
  if (!chooser.overwrite.empty()) {
    answerOverwrite(key);
    if (!chooser.done) keepSelectionVisible();
    return;
  }
  switch (key) {
    case keyUp: --chooser.selected; break;
    case keyDown: ++chooser.selected; break;
    case keyPageUp: chooser.selected -= chooser.listRows; break;
    case keyPageDown: chooser.selected += chooser.listRows; break;
    case keyHome: chooser.selected = 0; break;
    case keyEnd: chooser.selected = (int)chooser.entries.size() - 1; break;
    case keyTab: cycleFilter((first & keyModShift) ? -1 : 1); break;
    case keyEscape: chooser.done = true; break;
    case keyBackspace:
      if (chooser.typed.empty()) goToParent();
      else chooser.typed.pop_back();
      break;
    case keyReturn:
      if (chooser.typed.empty()) openSelected();
      else openTyped();
      break;
    default: break;
  }
  if (!chooser.done) keepSelectionVisible();
}

void typeChar(uint32_t code) {
  if (!chooser.overwrite.empty()) return;
  if (!chooser.acceptChars || code < 0x20 || code == 0x7F || code > 0xFF) return;
  if (chooser.typed.size() < 1024) chooser.typed += (char)(uint8_t)code;
}

void pressMouse(int x, int y) {
  if (!chooser.overwrite.empty()) return;
  if (x < cellX(0) || y < cellY(0)) return;
  int column = (x - cellX(0)) / 8, row = (y - cellY(0)) / 16;
  if (column >= chooser.columns || row >= chooser.rows) return;
  if (row >= 2 && row < 2 + chooser.listRows) {
    int index = chooser.top + row - 2;
    if (index >= (int)chooser.entries.size()) return;
    if (index == chooser.selected) openSelected();
    else chooser.selected = index;
    if (!chooser.done) keepSelectionVisible();
  } else if (row == chooser.rows - 2) {
    cycleFilter(1);
  } else if (row == chooser.rows - 1 && column >= buttonsColumn()) {
    int offset = column - buttonsColumn();
    if (offset < 6) pressKey(keyReturn);
    else if (offset >= 7) chooser.done = true;
  }
}

// One message; false when it ends the chooser by closing the window or
// quitting, in which case the caller posts it again for the shell.
bool serve(const PlatformMessage& message) {
  switch (message.kind) {
    case messageDestroy:
    case messageQuit:
      chooser.done = true;
      return false;
    case messageKeyDown: pressKey(message.first); break;
    case messageChar: typeChar(message.first); break;
    case messageLeftDown: pressMouse(messageX(message), messageY(message)); break;
    default: break;  // paint: the redraw below serves it
  }
  return true;
}

bool takeAnswer(std::string* answer) {
  if (queuedAnswers.empty()) return false;
  *answer = queuedAnswers.front();
  queuedAnswers.pop_front();
  return true;
}

bool chooseFromAnswers(char* path, int capacity) {
  for (;;) {
    std::string answer;
    if (!takeAnswer(&answer)) {
      if (platformChooserAnswerSource) platformChooserAnswerSource();
      if (!takeAnswer(&answer)) return false;
    }
    if (answer.empty()) return false;
    if (!chooserPathFits(answer, capacity)) {
      platformMessageBox("Path too long.");
      continue;
    }
    memcpy(path, answer.c_str(), answer.size() + 1);
    return true;
  }
}

}  // namespace

bool chooseFileInteractive(char* path, int capacity, const FileFilter* filters, bool saving) {
  if (!clientImage.pixels || !path || capacity <= 0) return false;
  chooser = Chooser();
  chooser.saving = saving;
  chooser.path = path;
  chooser.capacity = capacity;
  chooser.filters = filters;
  while (filters && filters[chooser.filterCount].shown) ++chooser.filterCount;
  layOut();
  std::string directory, name;
  chooserStartPoint(path, &directory, &name);
  showDirectory(directory, name);
  if (saving) chooser.typed = name;  // the remembered name, to be kept or edited

  std::vector<uint32_t> saved(clientImage.pixels, clientImage.pixels + (size_t)clientImage.width * clientImage.height);
  draw();
  bool repost = false;
  PlatformMessage message = {};
  while (!chooser.done) {
    if (!platformPeekMessage(&message)) {
      if (headlessMode) break;  // nothing more will come: cancel
      platformSleep(10);
      continue;
    }
    repost = !serve(message);
    if (!chooser.done) draw();
  }
  memcpy(clientImage.pixels, saved.data(), saved.size() * 4);
  clientImage.dirty = true;
  if (repost) platformPostMessage(message);
  platformInvalidate();
  return chooser.chosen;
}

void platformQueueChooserAnswer(const char* path) { queuedAnswers.push_back(path ? path : ""); }

void clearChooserAnswers() { queuedAnswers.clear(); }

bool platformChooseFile(char* path, int capacity, const FileFilter* filters) {
  if (headlessMode) return chooseFromAnswers(path, capacity);
  // With a window, an answer given beforehand (the command line's mesh file,
  // a script's `answer`) is taken as it stands; otherwise the user chooses.
  if (!queuedAnswers.empty()) return chooseFromAnswers(path, capacity);
  return chooseFileInteractive(path, capacity, filters, false);
}

bool platformChooseSaveFile(char* path, int capacity, const FileFilter* filters) {
  // A script's answer is its decision, overwriting included.
  if (headlessMode || !queuedAnswers.empty()) return chooseFromAnswers(path, capacity);
  return chooseFileInteractive(path, capacity, filters, true);
}
