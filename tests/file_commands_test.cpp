// The programs' file commands and exit codes as a batch user meets them:
// `open`, `merge` and `save` in a headless script, a run that stops when a
// file fails, usage errors, and a run without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {


ProgramRun runScript(const std::string& script, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> arguments = {"--headless", "--screen", "800x500", "--script", "-"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return runProgram(programBaseline, arguments, script);
}

std::vector<std::string> statsLines(const std::string& out) {
  std::vector<std::string> lines;
  for (size_t at = out.find("stats "); at != std::string::npos; at = out.find("stats ", at + 1))
    lines.push_back(out.substr(at, out.find('\n', at) - at));
  return lines;
}

std::string counts(const std::string& stats) { return stats.substr(0, stats.find(" edges")); }

}  // namespace

// A batch repair: an STL opened by the script, welded, its unused vertices
// removed, saved as STL, OBJ and PLY; each reads back with the welded mesh
// (STL with three corners per face, as the format holds it).
TEST(FileCommands, BatchScriptWeldsAndSavesEveryFormat) {
  const std::string dir = makeTempDir("filecommands");
  const ProgramRun made = runScript("save " + dir + "/torus.stl\n", {sample("torus.3ds")});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::string script = "open " + dir + "/torus.stl\nstats\nset \"set ap tol\" 1\nbutton \"Rm red ver\"\nbutton \"Rm unu ver\"\nstats\n";
  for (const char* ending : {"stl", "obj", "ply"}) script += "save " + dir + "/welded." + ending + "\n";
  for (const char* ending : {"stl", "obj", "ply"}) script += "open " + dir + "/welded." + ending + "\nstats\n";
  const ProgramRun run = runScript(script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> stats = statsLines(run.out);
  ASSERT_EQ(stats.size(), 5u) << run.out;
  EXPECT_EQ(counts(stats[0]), "stats vertices=12288 faces=4096");  // three corners per facet
  EXPECT_EQ(counts(stats[1]), "stats vertices=2048 faces=4096");   // welded
  EXPECT_EQ(counts(stats[2]), "stats vertices=12288 faces=4096");
  EXPECT_EQ(counts(stats[3]), counts(stats[1]));
  EXPECT_EQ(counts(stats[4]), counts(stats[1]));
}

// A file command that fails ends the run with exit code 1 and says which
// line and why; what followed is not run.
TEST(FileCommands, AFailedFileCommandStopsTheRun) {
  const std::string dir = makeTempDir("filecommands");
  const struct {
    std::string script;
    std::string said;
  } cases[] = {
      {"open " + dir + "/missing.ply\nstats\n", "script:1: cannot read '" + dir + "/missing.ply': No such file or directory"},
      {"merge " + dir + "\nstats\n", "script:1: cannot read '" + dir + "': is a folder"},
      {"save " + dir + "/mesh.xyz\nstats\n", "script:1: cannot write '" + dir + "/mesh.xyz'"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = runScript(c.script, {sample("torus.3ds")});
    EXPECT_EQ(run.exitCode, 1) << c.script;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_TRUE(statsLines(run.out).empty()) << run.out;
  }
}

TEST(FileCommands, UsageErrorsExit2AndNoDisplayExits1) {
  EXPECT_EQ(runProgram(programBaseline, {"--no-such-option"}, "").exitCode, 2);
  EXPECT_EQ(runProgram(programBaseline, {"--screen"}, "").exitCode, 2);
  const ProgramRun headless = runProgram(programSse3, {"--headless", sample("torus.3ds")}, "");
  EXPECT_EQ(headless.exitCode, 2);
  EXPECT_NE(headless.err.find("--headless needs --script"), std::string::npos) << headless.err;
  const ProgramRun window = runProgram("/usr/bin/env",
                                       {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
                                        programBaseline, sample("torus.3ds")},
                                       "");
  EXPECT_EQ(window.exitCode, 1);
  EXPECT_NE(window.err.find("no display"), std::string::npos) << window.err;
}
