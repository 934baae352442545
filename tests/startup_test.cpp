// The programs as a user runs them: command line, start-up file, script.
#include <gtest/gtest.h>

#include <dirent.h>
#include <strings.h>

#include <string>
#include <vector>

#include "mesh/read_3ds.h"

#include "tests/test_support.h"

namespace {


// The script reaches the program through standard input, which "--script -" names as its source.
// Extra arguments follow the fixed ones, so a mesh path given there ends the command line; without
// one, the script has to answer the start-up dialog.
ProgramRun runHeadless(const std::string& script, const std::vector<std::string>& extra,
                       const std::string& program = programBaseline) {
  std::vector<std::string> arguments = {"--headless", "--screen", "800x500", "--script", "-"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return runProgram(program, arguments, script);
}

}  // namespace

TEST(Startup, CommandLineHelpVersionAndBadScreen) {
  ProgramRun help = runProgram(programBaseline, {"--help"}, "");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  ProgramRun version = runProgram(programSse3, {"--version"}, "");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.out.find("taminel-sse3"), std::string::npos);
  // "12x" has a width but no height, so the screen size must be refused with a non-zero exit code.
  ProgramRun bad = runProgram(programBaseline, {"--headless", "--screen", "12x"}, "");
  EXPECT_NE(bad.exitCode, 0);
}

TEST(Startup, CancelledDialogEndsQuietlyAndBadFilesShowTheMessageAndExit1) {
  ProgramRun cancelled = runHeadless("cancel\n", {});
  EXPECT_EQ(cancelled.exitCode, 0);
  EXPECT_EQ(cancelled.err.find("message:"), std::string::npos);

  std::string dir = makeTempDir("startup");
  std::string good = readFileBytes(sample("torus.3ds"));
  ASSERT_GT(good.size(), 100u);
  std::string wrongLength = good;
  // Bytes 2 to 5 of a 3DS file hold the length of its first chunk, low byte first. Changing byte 2
  // alters that length while the file keeps its size, so the two no longer agree.
  wrongLength[2] = (char)(wrongLength[2] + 1);
  // The last case passes the length 16 because its bytes include zeros: built from the literal
  // alone, the string would stop after MM and 0x10. The 16 counts 15 written bytes and the
  // literal's closing zero.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"empty.3ds", ""},
               {"truncated.3ds", good.substr(0, good.size() / 2)},
               {"wrong-length.3ds", wrongLength},
               {"random.3ds", std::string("MM\x10\x00\x00\x00\x99\x42garbage", 16)}};
  for (const Case& c : cases) {
    std::string path = dir + "/" + c.name;
    writeFileBytes(path, c.bytes);
    ProgramRun run = runHeadless("stats\n", {path});
    EXPECT_EQ(run.exitCode, 1) << c.name;
    // Searching for both messages as one string also checks their order and that nothing is
    // printed between them.
    EXPECT_NE(run.err.find("message: Not an 3d object file or read error.\nmessage: " + path + ": "),
              std::string::npos)
        << c.name;
    EXPECT_NE(run.err.find("taminel: cannot read '" + path + "': "), std::string::npos) << c.name;
    EXPECT_EQ(run.out.find("stats"), std::string::npos) << c.name;
  }
  ProgramRun missing = runHeadless("", {dir + "/no-such-file.3ds"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("taminel: cannot read '" + dir + "/no-such-file.3ds': No such file or directory\n"),
            std::string::npos)
      << missing.err;
}

TEST(Startup, ScriptAnswersTheDialogAndPrintsStats) {
  // No option is set in this run, so mode=18 is the value the button table starts with. The second
  // run sets 14 and takes its file from the command line, without the dialog.
  ProgramRun run = runHeadless("# the start-up dialog\nanswer " + sample("torus.3ds") + "\nframes 2\nstats\n", {});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("stats vertices="), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("mode=18"), std::string::npos) << run.out;
  ProgramRun set = runHeadless("set \"dr. model\" 14\nframes 1\nstats\n", {sample("torus.3ds")});
  EXPECT_NE(set.out.find("mode=14"), std::string::npos) << set.out << set.err;
}

TEST(Startup, MalformedScriptLineStopsWithItsNumber) {
  struct Case {
    const char* script;
    const char* line;
  } cases[] = {{"frames 1\nfly away\n", "script:2:"},
               {"key NoSuchKey\n", "script:1:"},
               {"# comment\n\nset \"dr. model\" 23\n", "script:3:"},
               {"button \"no such\"\n", "script:1:"},
               {"press 10\n", "script:1:"}};
  for (const Case& c : cases) {
    ProgramRun run = runHeadless(c.script, {sample("torus.3ds")});
    EXPECT_NE(run.exitCode, 0) << c.script;
    EXPECT_NE(run.err.find(c.line), std::string::npos) << c.script << run.err;
  }
}

TEST(Startup, EscapeQuitsAndPerfReports) {
  ProgramRun run = runHeadless("perf 3\nkey Escape\nframes 50\nstats\n", {sample("torus.3ds")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("perf frames=3 ms_median="), std::string::npos) << run.out;
  // Escape posted the quit message before the later lines ran.
  EXPECT_EQ(run.out.find("stats"), std::string::npos) << run.out;
}

TEST(TwoBuilds, IdenticalShotsAndViews) {
  std::string dir = makeTempDir("builds");
  std::string script;
  for (int mode : {18, 14, 2}) {
    script += "set \"dr. model\" " + std::to_string(mode) + "\nframes 3\n";
    script += "view " + dir + "/PROGRAM-view" + std::to_string(mode) + ".png\n";
    script += "shot " + dir + "/PROGRAM-shot" + std::to_string(mode) + ".png\n";
  }
  // Both programs get the same script apart from the image names. Each pass searches from the
  // start and replaces the 7 letters of PROGRAM until none is left, so a name containing PROGRAM
  // would keep the loop running forever.
  auto forProgram = [&](const std::string& name) {
    std::string s = script;
    for (size_t at; (at = s.find("PROGRAM")) != std::string::npos;) s.replace(at, 7, name);
    return s;
  };
  ProgramRun a = runHeadless(forProgram("base"), {sample("torus.3ds")}, programBaseline);
  ProgramRun b = runHeadless(forProgram("sse3"), {sample("torus.3ds")}, programSse3);
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  for (int mode : {18, 14, 2}) {
    for (const char* kind : {"view", "shot"}) {
      std::string suffix = std::string("-") + kind + std::to_string(mode) + ".png";
      std::string one = readFileBytes(dir + "/base" + suffix), two = readFileBytes(dir + "/sse3" + suffix);
      // readFileBytes gives an empty string for a file it cannot open, so two missing images would
      // compare equal without this size check.
      ASSERT_GT(one.size(), 100u) << suffix;
      EXPECT_TRUE(one == two) << suffix;
    }
  }
}

TEST(Startup, StatsOfThirdPartyFilesAreTheirTotals) {
  const std::string folder = "/usr/share/assimp/models/3DS";
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".3ds") == 0) files.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  if (files.empty()) GTEST_SKIP() << "no 3DS files in " << folder;
  for (const std::string& file : files) {
    std::string bytes = readFileBytes(file);
    // The expected totals come from scanning the same bytes in the test process, so the test needs
    // no table of numbers for the files in the folder.
    Mesh3dsCounts counts = scan3dsCounts(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ProgramRun run = runHeadless("stats\n", {file});
    EXPECT_EQ(run.exitCode, 0) << file;
    if (!counts.accepted || counts.vertices == 0) {
      EXPECT_NE(run.err.find("message: Not an 3d object file or read error."), std::string::npos) << file;
      continue;
    }
    std::string expected = "stats vertices=" + std::to_string(counts.vertices) + " faces=" + std::to_string(counts.faces);
    EXPECT_NE(run.out.find(expected), std::string::npos) << file << ": " << run.out << run.err;
  }
}
