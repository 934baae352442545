// The baseline, SSE3 and AVX2 programs render the same pictures and write the
// same files: each runs the same script headless over the sample torus and
// every viewport image and saved mesh must match the baseline's byte for
// byte. (The AVX2 program is left out on a processor without AVX2.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

struct Picture {
  const char* name;
  const char* commands;  // script lines before the frames are drawn
};

const std::vector<Picture> classicPictures = {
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

// The per-pixel lit modes, whose lighting runs in pixel lanes of the
// build's width, with culling on and with motion blur, and mode 22's
// one-time picture.
const std::vector<Picture> litPictures = {
    {"phong culled", "set culling 0\nset \"dr. model\" 15\n"},
    {"textured phong culled", "set \"dr. model\" 16\n"},
    {"glass culled", "set \"dr. model\" 17\n"},
    {"textured glass culled", "set \"dr. model\" 18\n"},
    {"weighted culled", "set \"dr. model\" 19\n"},
    {"peeling", "set \"dr. model\" 20\n"},
    {"fur culled", "set \"dr. model\" 21\n"},
    {"ray shadows culled", "set \"dr. model\" 22\n"},
    {"phong blurred", "set culling 1\nset \"mot. blur\" 0\nset \"dr. model\" 15\n"},
    {"weighted blurred", "set \"dr. model\" 19\n"},
    {"fur blurred", "set \"dr. model\" 21\n"},
};

std::string scriptWritingInto(const std::vector<Picture>& pictures, const std::string& dir, const std::string& tail) {
  std::string script;
  for (size_t i = 0; i < pictures.size(); ++i) {
    script += pictures[i].commands;
    script += "frames 3\nview " + dir + "/picture" + std::to_string(i) + ".png\n";
  }
  return script + tail + "quit\n";
}

// Runs every build on the pictures' script (each in its own directory, which
// also receives what the tail of the script saves) and compares each file.
void expectIdenticalAcrossBuilds(const std::vector<Picture>& pictures, const std::string& tail,
                                 const std::vector<std::string>& savedFiles) {
  const std::vector<std::string> arguments = {"--headless", "--screen", "800x500", "--script", "-",
                                              std::string(sourceDir) + "/samples/torus.3ds"};
  const std::string baselineDir = makeTempDir("baseline");
  const ProgramRun baseline =
      runProgram(programBaseline, arguments, scriptWritingInto(pictures, baselineDir, tail), baselineDir);
  ASSERT_EQ(baseline.exitCode, 0) << baseline.err;
  for (const char* build : otherBuilds()) {
    SCOPED_TRACE(build);
    const std::string dir = makeTempDir("build");
    const ProgramRun run = runProgram(build, arguments, scriptWritingInto(pictures, dir, tail), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string previous;
    for (size_t i = 0; i < pictures.size(); ++i) {
      SCOPED_TRACE(pictures[i].name);
      const std::string file = "/picture" + std::to_string(i) + ".png";
      const std::string a = readFileBytes(baselineDir + file), b = readFileBytes(dir + file);
      ASSERT_GT(a.size(), 100u);
      EXPECT_TRUE(a == b);
      EXPECT_NE(a, previous);  // every picture differs from the one before
      previous = a;
    }
    for (const std::string& saved : savedFiles) {
      SCOPED_TRACE(saved);
      const std::string a = readFileBytes(baselineDir + "/" + saved), b = readFileBytes(dir + "/" + saved);
      ASSERT_GT(a.size(), 100u);
      EXPECT_TRUE(a == b);
    }
  }
}

TEST(TwoBuildsRender, ClassicModesGiveIdenticalPictures) { expectIdenticalAcrossBuilds(classicPictures, "", {}); }

TEST(TwoBuildsRender, LitModesAndSavedMeshesAreIdentical) {
  // The saved mesh holds the view positions of the last frame drawn.
  expectIdenticalAcrossBuilds(litPictures, "button \"save obj.\"\nframes 1\n", {"object.asc", "object.3ds"});
}

}  // namespace
