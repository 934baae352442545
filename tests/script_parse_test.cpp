// The script's line parsing on its own: words and quotes, key names with
// their modifiers, integers and points, including the malformed forms that
// must be refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/script_parse.h"

namespace {

using Words = std::vector<std::string>;

// A refused line yields a list holding the single word "\x01", so it stays distinct from a blank
// or comment-only line, which yields an empty list. An empty pair of quotes still counts as a
// word.
TEST(ScriptParse, LinesSplitIntoWords) {
  const struct {
    const char* line;
    Words words;
  } cases[] = {
      {"key A\n", {"key", "A"}},
      {"  press\t10   20 \r\n", {"press", "10", "20"}},
      {"shot \"out dir/a b.png\"", {"shot", "out dir/a b.png"}},
      {"answer \"\"", {"answer", ""}},
      {"frames 3 # run three", {"frames", "3"}},
      {"# only a comment\n", {}},
      {"\t \r\n", {}},
      {"shot \"a#b.png\"", {"\x01"}},  // the comment cuts the quote open
      {"view \"unterminated", {"\x01"}},
      {"a\"b c", {"a\"b", "c"}},  // a quote inside a word is part of it
  };
  for (const auto& c : cases) EXPECT_EQ(scriptLineWords(c.line), c.words) << c.line;
}

// A parsed key is one number: the key code with the modifier bits or-ed in, so the order of the
// prefixes does not matter. A lone letter is folded to upper case, yet key names are
// case-sensitive ("space" is refused). One digit names its character, while longer codes need the
// 0x form, from which 0x00 and 0x100 are refused.
TEST(ScriptParse, KeyNames) {
  const struct {
    const char* name;
    bool ok;
    uint32_t code;
  } cases[] = {
      {"A", true, 'A'},
      {"z", true, 'Z'},
      {"7", true, '7'},
      {"F1", true, keyF1},
      {"F12", true, keyF1 + 11},
      {"Space", true, keySpace},
      {"Tab", true, keyTab},
      {"Escape", true, keyEscape},
      {"Up", true, keyUp},
      {"KPAdd", true, keyKeypadAdd},
      {"KPSubtract", true, keyKeypadSubtract},
      {"Home", true, keyHome},
      {"?", true, keySlash | keyModShift},
      {"Ctrl+?", true, keySlash | keyModShift | keyModCtrl},
      {"0x1E", true, 0x1E},
      {"0xFF", true, 0xFF},
      {"Ctrl+S", true, 'S' | keyModCtrl},
      {"Shift+Ctrl+F3", true, (keyF1 + 2) | keyModCtrl | keyModShift},
      {"F13", false, 0},
      {"F0", false, 0},
      {"F1x", false, 0},
      {"0x00", false, 0},
      {"0x100", false, 0},
      {"30", false, 0},
      {"space", false, 0},
      {"Ctrl+", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t code = 0;
    EXPECT_EQ(parseScriptKey(c.name, &code), c.ok) << c.name;
    // The code is compared only for accepted names; what a refused name leaves in it is not pinned
    // down.
    if (c.ok) EXPECT_EQ(code, c.code) << c.name;
  }
}

TEST(ScriptParse, IntegersAndPoints) {
  long value = 0;
  EXPECT_TRUE(parseScriptInteger("-12", &value));
  EXPECT_EQ(value, -12);
  EXPECT_TRUE(parseScriptInteger("0x10", &value));
  EXPECT_EQ(value, 16);
  // A leading zero selects octal, as with strtol in base 0, so "010" reads as 8 and not 10.
  EXPECT_TRUE(parseScriptInteger("010", &value));
  EXPECT_EQ(value, 8);
  for (const char* bad : {"", "1x", "x", "1.5", "0x"}) EXPECT_FALSE(parseScriptInteger(bad, &value)) << bad;

  uint32_t point = 0;
  // The first word is the command itself, so a point needs exactly three words. Both coordinates
  // share one 32-bit value, which limits each to the signed 16-bit range; the two extremes must
  // come back with their signs through messageX and messageY.
  ASSERT_TRUE(parseScriptPoint({"press", "-32768", "32767"}, &point));
  const PlatformMessage m{messageLeftDown, 1, point};
  EXPECT_EQ(messageX(m), -32768);
  EXPECT_EQ(messageY(m), 32767);
  EXPECT_FALSE(parseScriptPoint({"press", "32768", "0"}, &point));
  EXPECT_FALSE(parseScriptPoint({"press", "0", "-32769"}, &point));
  EXPECT_FALSE(parseScriptPoint({"press", "1"}, &point));
  EXPECT_FALSE(parseScriptPoint({"press", "1", "2", "3"}, &point));
}

// Notches run from -1000 to 1000 without zero, and the point obeys the 16-bit limit, so 40000 is
// refused.
TEST(ScriptParse, WheelPointAndNotches) {
  const struct {
    Words words;
    bool ok;
    int x, y, notches;
  } cases[] = {
      {{"wheel", "10", "20", "3"}, true, 10, 20, 3},
      {{"wheel", "-5", "700", "-1"}, true, -5, 700, -1},
      {{"wheel", "0", "0", "1000"}, true, 0, 0, 1000},
      {{"wheel", "0", "0", "-1000"}, true, 0, 0, -1000},
      {{"wheel", "0", "0", "0"}, false, 0, 0, 0},
      {{"wheel", "0", "0", "1001"}, false, 0, 0, 0},
      {{"wheel", "0", "0", "x"}, false, 0, 0, 0},
      {{"wheel", "0", "40000", "1"}, false, 0, 0, 0},
      {{"wheel", "10", "20"}, false, 0, 0, 0},
      {{"wheel", "10", "20", "1", "2"}, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    uint32_t point = 0;
    int32_t notches = 0;
    // A mismatch ends the test here, because the checks below decode a point that only a
    // successful parse fills in.
    ASSERT_EQ(parseScriptWheel(c.words, &point, &notches), c.ok) << c.words.size() << " " << c.words.back();
    if (!c.ok) continue;
    const PlatformMessage m{messageMouseWheel, (uint32_t)notches, point};
    EXPECT_EQ(messageX(m), c.x);
    EXPECT_EQ(messageY(m), c.y);
    EXPECT_EQ(notches, c.notches);
  }
}

}  // namespace
