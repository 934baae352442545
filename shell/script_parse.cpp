// Script line parsing: words, key names, numbers and points.
#include "shell/script_parse.h"

#include <cstdlib>

#include "platform/platform.h"

// Turns script text into values in two stages: a raw line becomes words, then the parser for a
// command's arguments turns words into a key code, number or point. scriptLineWords trims the line
// before splitScriptWords divides it. Each number goes through parseScriptInteger, which checks
// only the form, so its callers test the range. Bad input is answered with false, or with a marker
// word from the splitter.
std::vector<std::string> splitScriptWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      size_t close = line.find('"', i + 1);
      // The marker replaces the words gathered so far, so no half-read command comes back.
      if (close == std::string::npos) return {"\x01"};  // unterminated quote
      // An empty pair of quotes still gives a word, an empty one. The closing quote ends the word
      // even with no blank after it.
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

std::vector<std::string> scriptLineWords(std::string line) {
  size_t hash = line.find('#');
  if (hash != std::string::npos) line.resize(hash);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return splitScriptWords(line);
}

bool parseScriptInteger(const std::string& text, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 0);
  // strtol stops at the first character it cannot use: for "12x" that is the x, so the word is
  // refused, though *value already holds 12.
  return *end == 0;
}

bool parseScriptKey(std::string name, uint32_t* code) {
  uint32_t modifiers = 0;
  // Each pass strips one prefix, so "Ctrl+Shift+A" leaves "A" with both bits set.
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
    // A first digit of 1 to 9 rules out signs and the octal and hexadecimal forms. "F12" gives 12,
    // hence keyF1 + 11.
    long n;
    if (!parseScriptInteger(name.substr(1), &n) || n < 1 || n > 12) return false;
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
  } else if (name == "Home") {
    key = keyHome;
  } else if (name == "?") {
    key = keySlash;
    modifiers |= keyModShift;
  } else {
    long n;
    if (name.rfind("0x", 0) != 0 || !parseScriptInteger(name, &n) || n <= 0 || n > 0xFF) return false;
    key = (uint32_t)n;
  }
  *code = key | modifiers;
  return true;
}

bool parseScriptPoint(const std::vector<std::string>& w, uint32_t* point) {
  long x, y;
  // The size is tested first, so w[1] and w[2] exist when they are read.
  if (w.size() != 3 || !parseScriptInteger(w[1], &x) || !parseScriptInteger(w[2], &y) || x < -32768 || x > 32767 ||
      y < -32768 || y > 32767)
    return false;
  *point = packPoint((int)x, (int)y);
  return true;
}

bool parseScriptWheel(const std::vector<std::string>& w, uint32_t* point, int32_t* notches) {
  long n;
  // parseScriptPoint insists on three words, so the notch count is left out of its list. *point
  // may already be written when a bad count returns false.
  if (w.size() != 4 || !parseScriptPoint({w[0], w[1], w[2]}, point) || !parseScriptInteger(w[3], &n) || n == 0 ||
      n < -maxScriptNotches || n > maxScriptNotches)
    return false;
  *notches = (int32_t)n;
  return true;
}
