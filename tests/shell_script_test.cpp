// The shell as a user drives it: headless runs of the programs on a script,
// with keys, clicks and file choices going through the frame loop and the
// window procedure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/read_3ds.h"
#include "tests/test_support.h"

namespace {


ProgramRun runHeadless(const std::string& script, const std::string& meshFile,
                       const std::string& program = programBaseline) {
  return runProgram(program, {"--headless", "--screen", "1366x768", "--script", "-", meshFile}, script);
}

Mesh3dsCounts countsOf(const std::string& path) {
  const std::string bytes = readFileBytes(path);
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  data.resize(data.size() + 16);
  return scan3dsCounts(data.data(), bytes.size());
}

// The lines of a run that start with the word (by default "stats "), in
// order.
std::vector<std::string> statsLines(const std::string& out, const char* word = "stats ") {
  std::vector<std::string> lines;
  size_t at = 0;
  while ((at = out.find(word, at)) != std::string::npos) {
    const size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end;
  }
  return lines;
}

std::string counts(int32_t vertices, int32_t faces) {
  return "vertices=" + std::to_string(vertices) + " faces=" + std::to_string(faces) + " ";
}

// The viewport and the middle of a button at scroll offset 0 (the panel
// starts at x = 936 on a 1366-pixel desktop).
const char* const drawModel = "940 130";
const char* const viewport = "300 300";

}  // namespace

TEST(ShellScript, KeysNAndMReplaceAndMergeTheMesh) {
  const Mesh3dsCounts torus = countsOf(sample("torus.3ds")), sphere = countsOf(sample("sphere.3ds"));
  ASSERT_TRUE(torus.accepted && sphere.accepted);
  const std::string script = "frames 1\nstats\n"
                             "key N\nanswer " + sample("sphere.3ds") + "\nframes 1\nstats\n"
                             "key M\nanswer " + sample("torus.3ds") + "\nframes 1\nstats\n"
                             "key M\ncancel\nframes 1\nstats\n"
                             "key N\nanswer " + sample("torus.3ds") + "\nframes 1\nstats\n";
  for (const char* program : {programBaseline, programSse3}) {
    const ProgramRun run = runHeadless(script, sample("torus.3ds"), program);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = statsLines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out << run.err;
    EXPECT_NE(lines[0].find(counts(torus.vertices, torus.faces)), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(counts(sphere.vertices, sphere.faces)), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(counts(sphere.vertices + torus.vertices, sphere.faces + torus.faces)),
              std::string::npos)
        << lines[2];
    EXPECT_EQ(lines[3], lines[2]);
    EXPECT_EQ(lines[4], lines[0]);
  }
}

TEST(ShellScript, UnreadableFilesForNAndMLeaveTheMeshAlone) {
  const std::string dir = makeTempDir("shellscript");
  const std::string random = dir + "/random.3ds";
  std::string noise = "MM";
  for (int i = 0; i < 3000; ++i) noise += (char)((i * 131 + 7) & 0xFF);
  writeFileBytes(random, noise);
  std::string script = "frames 1\nstats\n";
  for (const std::string& path : {random, dir + "/missing.3ds", dir + "/"})
    for (const char* k : {"N", "M"}) script += std::string("key ") + k + "\nanswer " + path + "\nframes 2\nstats\n";
  const ProgramRun run = runHeadless(script, sample("sphere.3ds"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Each failed load says so, with the file and the reason, and nothing
  // else is shown.
  std::string expected;
  for (const std::string& reason :
       {random + ": not a mesh file: 3DS main chunk gives 2,416,806,407 bytes, file has 3,002",
        dir + "/missing.3ds: No such file or directory", dir + "/: is a folder"})
    for (int key = 0; key < 2; ++key) expected += "message: Not an 3d object file or read error.\nmessage: " + reason + "\n";
  EXPECT_EQ(run.err, expected);
  const std::vector<std::string> lines = statsLines(run.out);
  ASSERT_EQ(lines.size(), 7u) << run.out << run.err;
  for (const std::string& line : lines) EXPECT_EQ(line, lines[0]);
}

TEST(ShellScript, ClicksKeysAndEscapeThroughTheFrameLoop) {
  const std::string script = std::string() +
                             // Pressed on dr. model, released in the viewport: armed, not activated.
                             "press " + drawModel + "\nrelease " + viewport + "\nframes 1\nstats\n" +
                             // A later release over it activates it.
                             "press " + viewport + "\nrelease " + drawModel + "\nframes 1\nstats\n" +
                             // Space steps on and wraps from 22 to 0; up arrow does nothing.
                             "key Space\nkey Space\nkey Space\nframes 1\nstats\n"
                             "key Space\nkey Up\nframes 1\nstats\n"
                             "key Space\nframes 1\nstats\n"
                             "key Escape\nframes 1\nstats\n";
  const ProgramRun run = runHeadless(script, sample("sphere.3ds"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = statsLines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out << run.err;  // nothing after Escape
  const char* modes[] = {"mode=18", "mode=19", "mode=22", "mode=0", "mode=1"};
  for (size_t i = 0; i < 5; ++i) EXPECT_NE(lines[i].find(modes[i]), std::string::npos) << lines[i];
}

namespace {

// The y angle of an "angles" line (the object turns about y from the start).
int angleYOf(const std::string& line) {
  const size_t at = line.find(" y=");
  return at == std::string::npos ? -1 : std::stoi(line.substr(at + 3));
}

// Each command takes the frames the README gives it: the first frame and the
// repaint after the start-up file have turned the object two steps before
// the first command; `frames N` and `perf N` turn it N steps; each window
// message one (a loaded file's repaint too); `set`, `button`, `view`, `shot`
// `stats` and `angles` none.
TEST(ShellScript, CommandsTakeTheirFramesExactly) {
  const std::string dir = makeTempDir("frame_count");
  struct Step {
    std::string commands;
    int turned;  // steps since the previous "angles"
  };
  const Step steps[] = {
      {"", 2},
      {"frames 0\n", 0},
      {"frames 1\n", 1},
      {"frames 5\n", 5},
      {"frames 2\nframes 3\n", 5},
      {"perf 4\n", 4},
      {"set \"dr. model\" 1\n", 0},
      {"button \"dr. model\"\nset culling 0\n", 0},
      {"view " + dir + "/a.png\nshot " + dir + "/b.png\n", 0},
      {"move 300 300\n", 1},
      {"press 300 300\nrelease 300 300\n", 2},
      {"key Space\n", 3},  // press, character, release
      {"key F1\n", 2},     // no character
      {"key Space\nframes 2\n", 5},
      {"key N\nanswer " + sample("sphere.3ds") + "\n", 4},  // and the repaint
      {"open " + sample("torus.3ds") + "\n", 1},            // the repaint
      {"save " + dir + "/c.obj\n", 0},
      {"set \"run / stop\" 0\nframes 7\n", 0},
  };
  std::string script;
  for (const Step& s : steps) script += s.commands + "angles\nstats\nangles\n";
  const ProgramRun run = runHeadless(script + "quit\n", sample("torus.3ds"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = statsLines(run.out, "angles ");
  ASSERT_EQ(lines.size(), 2 * (sizeof steps / sizeof steps[0])) << run.out;
  int previous = 0;
  for (size_t i = 0; i < lines.size(); i += 2) {
    SCOPED_TRACE(steps[i / 2].commands);
    const int angle = angleYOf(lines[i]);
    ASSERT_GE(angle, 0) << lines[i];
    EXPECT_EQ(angle - previous, steps[i / 2].turned) << lines[i];
    EXPECT_EQ(lines[i + 1], lines[i]);  // "stats" took no frame
    EXPECT_EQ(lines[i + 1].find("angles x=0 "), 0u) << lines[i + 1];
    EXPECT_NE(lines[i + 1].find(" z=0"), std::string::npos) << lines[i + 1];
    previous = angle;
  }
  EXPECT_GT(readFileBytes(dir + "/a.png").size(), 100u);
  EXPECT_GT(readFileBytes(dir + "/b.png").size(), 100u);
}

}  // namespace
