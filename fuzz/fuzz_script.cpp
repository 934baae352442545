// Fuzz target for the script line parser.
//
// The input is a script; it is cut into lines as the script reader cuts them
// (at line feeds, and after 4095 bytes of a longer line), and every line is
// split into words. Every word is tried as a key name and as an integer, and
// every line as a point command. The results must keep their promises: in
// a line without quotes a word is never empty and holds no space or tab, a
// key code is a virtual-key code 0x01 .. 0xFF with only the Ctrl and Shift
// bits above it, and a point unpacks to the numbers it was parsed from.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "shell/script_parse.h"

namespace {

constexpr size_t lineBuffer = 4096;  // the script reader's fgets buffer

void checkLine(const std::string& line) {
  const std::vector<std::string> words = scriptLineWords(line);
  if (words.size() == 1 && words[0] == "\x01") return;  // unterminated quote
  if (line.find('"') == std::string::npos) {
    for (const std::string& word : words)
      FUZZ_CHECK(!word.empty() && word.find_first_of(" \t") == std::string::npos);
  }
  for (const std::string& word : words) {
    uint32_t code = 0;
    if (parseScriptKey(word, &code)) {
      const uint32_t key = code & 0xFFFF;
      FUZZ_CHECK(key >= 0x01 && key <= 0xFF);
      FUZZ_CHECK((code & ~0xFFFFu & ~(keyModCtrl | keyModShift)) == 0);
    }
    long value = 0;
    if (parseScriptInteger(word, &value)) FUZZ_CHECK(!word.empty());
  }
  std::vector<std::string> point = words;
  if (point.size() == 3) {
    uint32_t packed = 0;
    if (parseScriptPoint(point, &packed)) {
      long x = 0, y = 0;
      FUZZ_CHECK(parseScriptInteger(point[1], &x) && parseScriptInteger(point[2], &y));
      const PlatformMessage m{messageLeftDown, 1, packed};
      FUZZ_CHECK(messageX(m) == x && messageY(m) == y);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // fgets stops at a NUL for the string that is built from its buffer.
  size_t at = 0;
  while (at < size) {
    size_t end = at;
    while (end < size && end - at < lineBuffer - 1 && data[end] != '\n') ++end;
    if (end < size && data[end] == '\n' && end - at < lineBuffer - 1) ++end;
    std::string line((const char*)data + at, end - at);
    line.resize(std::strlen(line.c_str()));
    checkLine(line);
    at = end;
  }
  return 0;
}
