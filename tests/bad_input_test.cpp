// Bad choices of file, as a user makes them: a directory, a file that cannot
// be read (a FIFO, and one without read permission where permissions bind),
// files that deliver more or fewer bytes than their size says (they changed
// while being read), and a path longer than the chooser's 260 characters.
// Each is given at start-up and through the keys N, M and X in headless runs
// of the program: it shows its message, the mesh stays as it was, the
// program goes on (or, at start-up, ends normally), and nothing crashes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {


ProgramRun runHeadless(const std::string& script, const std::vector<std::string>& meshFile) {
  std::vector<std::string> arguments = {"--headless", "--screen", "800x500", "--script", "-"};
  arguments.insert(arguments.end(), meshFile.begin(), meshFile.end());
  return runProgram(programBaseline, arguments, script);
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

struct BadFile {
  std::string what;
  std::string path;
  bool tooLong;  // refused by the chooser itself, which then stays open
  std::string reason;  // the second line of a mesh file's message
};

class BadInputTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir("badinput");
    ASSERT_FALSE(dir.empty());
    const std::string fifo = dir + "/pipe.3ds";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A real 3DS file behind a path of more than 260 characters.
    std::string deep = dir;
    while (deep.size() < 280) {
      deep += "/folder-with-a-long-name";
      ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    longPath = deep + "/sphere.3ds";
    writeFileBytes(longPath, readFileBytes(sample("sphere.3ds")));
    ASSERT_GT(longPath.size(), 260u);

    files = {
        {"a directory", dir, false, "is a folder"},
        {"a FIFO", fifo, false, "not a regular file"},
        {"a missing file", dir + "/missing.3ds", false, "No such file or directory"},
        // Size 0 at open, bytes when read: it grew while it was read.
        {"a file longer than its size", "/proc/self/status", false, "changed while it was read"},
        {"a path of " + std::to_string(longPath.size()) + " characters", longPath, true, ""},
    };
    // Size 4096 at open, a few bytes when read: it shrank while it was read.
    const char* shrinking = "/sys/kernel/mm/transparent_hugepage/enabled";
    if (access(shrinking, R_OK) == 0)
      files.push_back({"a file shorter than its size", shrinking, false, "changed while it was read"});
    if (geteuid() != 0) {
      const std::string locked = dir + "/locked.3ds";
      writeFileBytes(locked, readFileBytes(sample("torus.3ds")));
      ASSERT_EQ(chmod(locked.c_str(), 0), 0);
      files.push_back({"a file without read permission", locked, false, "Permission denied"});
    }
  }

  std::string dir, longPath;
  std::vector<BadFile> files;
};

// The start-up file: its message with the file and the reason, the same on
// standard error for the shell, then the end of the run without a mesh
// (exit code 1); a path the chooser refuses keeps it open for the next
// answer, which loads (and with none, the run ends as for a cancel).
TEST_F(BadInputTest, AtStartUp) {
  for (const BadFile& f : files) {
    SCOPED_TRACE(f.what);
    const ProgramRun run = runHeadless("stats\n", {f.path});
    EXPECT_EQ(run.exitCode, f.tooLong ? 0 : 1) << run.err;
    const std::vector<std::string> messages = linesStartingWith(run.err, "message: ");
    if (f.tooLong) {
      ASSERT_EQ(messages.size(), 1u) << run.err;
      EXPECT_EQ(messages[0], "message: Path too long.");
    } else {
      ASSERT_EQ(messages.size(), 2u) << run.err;
      EXPECT_EQ(messages[0], "message: Not an 3d object file or read error.");
      EXPECT_EQ(messages[1], "message: " + f.path + ": " + f.reason);
      EXPECT_EQ(linesStartingWith(run.err, "taminel: ").at(0), "taminel: cannot read '" + f.path + "': " + f.reason);
    }
    EXPECT_TRUE(run.out.empty()) << run.out;  // no mesh, no frame, no statistics

    const ProgramRun again = runHeadless("answer " + sample("torus.3ds") + "\nstats\n", {f.path});
    EXPECT_EQ(again.exitCode, f.tooLong ? 0 : 1) << again.err;
    if (f.tooLong) {
      EXPECT_EQ(linesStartingWith(again.out, "stats ").size(), 1u) << again.out << again.err;
    } else {
      // The run has ended at the failed file; the script line is never read.
      EXPECT_TRUE(again.out.empty()) << again.out;
    }
  }
}

// At run time: the message, and the mesh, merged counts and texture as they
// were; the program goes on, and a good file still loads after the bad ones.
TEST_F(BadInputTest, ThroughTheKeysNMAndX) {
  std::string script = "frames 1\nstats\n";
  int expectedMessages = 0;
  for (const char* key : {"N", "M", "X"}) {
    for (const BadFile& f : files) {
      script += std::string("key ") + key + "\nanswer " + f.path + "\n";
      if (f.tooLong) script += "cancel\n";  // the chooser stays open after refusing
      script += "frames 2\nstats\n";
      expectedMessages += f.tooLong || *key == 'X' ? 1 : 2;
    }
  }
  // A good file after the bad ones merges, also when the dialog has refused
  // a path first.
  script += "key M\nanswer " + sample("torus.3ds") + "\nframes 1\nstats\n";
  script += "key M\nanswer " + longPath + "\nanswer " + sample("torus.3ds") + "\nframes 1\nstats\n";
  ++expectedMessages;
  const ProgramRun run = runHeadless(script, {sample("sphere.3ds")});
  EXPECT_EQ(run.exitCode, 0) << run.err;

  const std::vector<std::string> stats = linesStartingWith(run.out, "stats ");
  ASSERT_EQ(stats.size(), 3 * files.size() + 3) << run.out << run.err;
  for (size_t k = 1; k + 2 < stats.size(); ++k) EXPECT_EQ(stats[k], stats[0]) << k;
  const size_t merged = stats.size() - 2;
  EXPECT_NE(stats[merged], stats[0]);
  EXPECT_NE(stats[merged + 1], stats[merged]);

  const std::vector<std::string> messages = linesStartingWith(run.err, "message: ");
  ASSERT_EQ(messages.size(), (size_t)expectedMessages) << run.err;
  size_t k = 0;
  for (const char* key : {"N", "M", "X"}) {
    for (const BadFile& f : files) {
      SCOPED_TRACE(std::string(key) + ": " + f.what);
      const std::string expected = f.tooLong ? "message: Path too long."
                                   : *key == 'X' ? "message: Not an RAW 512X512 file or read error."
                                                 : "message: Not an 3d object file or read error.";
      EXPECT_EQ(messages[k++], expected);
      if (!f.tooLong && *key != 'X') {
        EXPECT_EQ(messages[k++], "message: " + f.path + ": " + f.reason);
      }
    }
  }
  EXPECT_EQ(messages.back(), "message: Path too long.");
}

}  // namespace
