// The baseline and SSE3 programs render the same pictures: both run the same
// script headless over the sample torus and the viewport images must match
// byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

struct Picture {
  const char* name;
  const char* commands;  // script lines before the frames are drawn
};

const Picture pictures[] = {
    {"spot light", "set \"dr. model\" 0\n"},
    {"flat", "set \"dr. model\" 1\n"},
    {"gouraud", "set \"dr. model\" 2\n"},
    {"environment", "set \"dr. model\" 3\n"},
    {"texture", "set \"dr. model\" 5\n"},
    {"bump", "set \"dr. model\" 4\n"},
    {"gouraud texture", "set \"dr. model\" 6\n"},
    {"double texture", "set \"dr. model\" 7\n"},
    {"bump texture", "set \"dr. model\" 8\n"},
    {"flat float depth", "set \"dr. model\" 10\n"},
    {"flat float depth culled", "set \"dr. model\" 10\nset culling 0\n"},
    {"nodes", "set \"dr. model\" 14\n"},
    {"flat culled", "set \"dr. model\" 1\nset culling 0\n"},
    {"spot light culled", "set \"dr. model\" 0\n"},
};

std::string scriptWritingInto(const std::string& dir) {
  std::string script;
  for (size_t i = 0; i < sizeof pictures / sizeof pictures[0]; ++i) {
    script += pictures[i].commands;
    script += "frames 3\nview " + dir + "/picture" + std::to_string(i) + ".png\n";
  }
  return script + "quit\n";
}

TEST(TwoBuildsRender, ClassicModesGiveIdenticalPictures) {
  const std::vector<std::string> arguments = {"--headless", "--screen", "800x500", "--script", "-",
                                              std::string(sourceDir) + "/samples/torus.3ds"};
  const std::string baselineDir = makeTempDir("baseline"), sse3Dir = makeTempDir("sse3");
  const ProgramRun baseline = runProgram(programBaseline, arguments, scriptWritingInto(baselineDir));
  const ProgramRun sse3 = runProgram(programSse3, arguments, scriptWritingInto(sse3Dir));
  ASSERT_EQ(baseline.exitCode, 0) << baseline.err;
  ASSERT_EQ(sse3.exitCode, 0) << sse3.err;
  std::string previous;
  for (size_t i = 0; i < sizeof pictures / sizeof pictures[0]; ++i) {
    SCOPED_TRACE(pictures[i].name);
    const std::string file = "/picture" + std::to_string(i) + ".png";
    const std::string a = readFileBytes(baselineDir + file), b = readFileBytes(sse3Dir + file);
    ASSERT_GT(a.size(), 100u);
    EXPECT_TRUE(a == b);
    EXPECT_NE(a, previous);  // every picture differs from the one before
    previous = a;
  }
}

}  // namespace
