// Long work driven through the window procedure as a user drives it, on the
// headless backend: every long action stopped part-way (the k-th look at the
// stop request finds it set) ends exactly as before it with no undo step;
// Escape during the work stops it and other input is dropped; the progress
// of each stage rises to 100 %; each action says its result; the quit
// question comes only for a changed mesh, and only in the window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/progress.h"
#include "mesh/analysis.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "meshops/collided_edges.h"
#include "meshops/detect_chunks.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "render/frame_driver.h"
#include "render/generated_images.h"
#include "render/screen.h"
#include "render/transform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/long_pipe.h"
#include "shell/mesh_file_actions.h"
#include "shell/panel.h"
#include "shell/quit_guard.h"
#include "shell/result_line.h"
#include "shell/settings.h"
#include "shell/undo.h"
#include "shell/window_procedure.h"
#include "tests/test_support.h"

namespace {



void key(uint32_t code) { windowProcedure(messageKeyDown, code, 0); }

// Activation through the window procedure that lands on option n.
void activateTo(uint16_t id, int n) {
  ButtonRecord& b = button(id);
  b.currentOption = (uint8_t)((n + b.optionCount - 1) % b.optionCount);
  windowProcedure(messageScriptButton, id, 0);
}

bool answerTorus() {
  platformQueueChooserAnswer(sample("torus.3ds").c_str());
  return true;
}

// Progress reports as they come: stage text and percentage.
struct Report {
  std::string text;
  int percent;
};
std::vector<Report> reports;
void recordReport(const char* text, int percent) { reports.push_back({text, percent}); }

struct LongCase {
  const char* name;
  const char* label;  // of "Cancelled: LABEL"
  std::function<void()> setUp;
  std::function<void()> act;
};

class LongWorkTest : public HeadlessShellTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startHeadlessShell("long work", 800, 500));
    ASSERT_TRUE(workDir.enter("longwork"));  // `save obj.` writes here
    std::memcpy(startPipePoints, pipeCurve.controlPoints, sizeof startPipePoints);
    platformChooserAnswerSource = answerTorus;
  }
  void TearDown() override {
    progressStopAtCheck(0);
    setProgressReporter(nullptr);
    setQuitGuardInHeadless(false);
    platformChooserAnswerSource = nullptr;
    clearUndoHistory();
    releaseAnalysisData();
    HeadlessShellTest::TearDown();
  }

  // sphere.3ds as the start-up file, the panel at its start options, one
  // frame drawn, no undo history, nothing queued, the mesh as saved.
  static void freshMesh() {
    std::memcpy(pipeCurve.controlPoints, startPipePoints, sizeof startPipePoints);
    startFromSphereSample();
    markMeshSaved();
    clearResultLine();
    PlatformMessage m;
    while (platformPeekMessage(&m)) {
    }
  }

  TemporaryWorkingDirectory workDir;
  static Vec3 startPipePoints[pipeControlPointCapacity + 1];
};

Vec3 LongWorkTest::startPipePoints[pipeControlPointCapacity + 1];

const std::function<void()> nothing = [] {};

// The option an activation from here lands on is n.
void presetTo(uint16_t id, int n) {
  ButtonRecord& b = button(id);
  if (b.optionCount == 0 || b.optionCount == 255) return;  // a plain command
  b.currentOption = (uint8_t)((n + b.optionCount - 1) % b.optionCount);
}
void press(uint16_t id) { windowProcedure(messageScriptButton, id, 0); }

// The panel is set up before the snapshot, so an action that is put back
// leaves every option as the snapshot has it.
std::vector<LongCase> longCases() {
  return {
      {"do displ.", "do displ.", [] { presetTo(buttonDoDisplace, 0); }, [] { press(buttonDoDisplace); }},
      {"do triang.", "do triang.", [] { presetTo(buttonDoTriangulate, 0); }, [] { press(buttonDoTriangulate); }},
      {"Rm red ver", "Rm red ver",
       [] {
         button(buttonSetWeldTolerance).currentOption = 6;
         presetTo(buttonRemoveRedundant, 0);
       },
       [] { press(buttonRemoveRedundant); }},
      {"Rm ins fac", "Rm ins fac", [] { presetTo(buttonRemoveInside, 0); }, [] { press(buttonRemoveInside); }},
      {"Crop front", "Crop front", [] { presetTo(buttonCropFront, 0); }, [] { press(buttonCropFront); }},
      {"Clip faces", "Clip faces", [] { presetTo(buttonClipFaces, 0); }, [] { press(buttonClipFaces); }},
      {"Sm ins edg", "Sm ins edg",
       [] {
         key('M');
         activateTo(buttonMarkCollided, 1);
         presetTo(buttonSmoothInside, 0);
       },
       [] { press(buttonSmoothInside); }},
      {"Srch Chunk", "Srch Chunk", [] { presetTo(buttonSearchChunks, 1); }, [] { press(buttonSearchChunks); }},
      {"Ma Coll Ed", "Ma Coll Ed",
       [] {
         key('M');
         presetTo(buttonMarkCollided, 1);
       },
       [] { press(buttonMarkCollided); }},
      {"bezier sr. pot", "bezier sr.", [] { presetTo(buttonBezierSurface, 1); }, [] { press(buttonBezierSurface); }},
      {"cur object file", "cur object",
       [] {
         activateTo(buttonCurrentObject, 1);  // the heart, then the file again
         presetTo(buttonCurrentObject, 0);
       },
       [] { press(buttonCurrentObject); }},
      {"Long pipe calc", "Long pipe",
       [] {
         activateTo(buttonLongPipe, 1);
         drawFrame();
         presetTo(buttonLongPipe, 2);
       },
       [] { press(buttonLongPipe); }},
      {"key M", "Merge (M)", nothing, [] { key('M'); }},
      {"key N", "Load (N)", nothing, [] { key('N'); }},
      // Stopped, the mode before stays.
      {"dr. model 22", "dr. model", [] { presetTo(buttonDrawModel, 22); }, [] { press(buttonDrawModel); }},
  };
}

// Stopped at the k-th look at the request, for the first few k and then
// further apart, until the action runs without the hook firing: the mesh
// and the panel as before, no undo step, the mesh still as saved, no
// message, and the result line says the action was cancelled.
TEST_F(LongWorkTest, CancelledActionsLeaveTheMeshAsItWas) {
  for (const LongCase& c : longCases()) {
    SCOPED_TRACE(c.name);
    int cancelled = 0;
    for (int k : {1, 2, 3, 5, 9, 17, 40, 100, 400}) {
      SCOPED_TRACE(testing::Message() << "stop at check " << k);
      freshMesh();
      c.setUp();
      const MeshStoreBytes before = MeshStoreBytes::take();
      std::vector<uint8_t> options;
      for (int i = 0; i < buttonCount; ++i) options.push_back(buttonPanel.table[i].currentOption);
      const int steps = undoStepCount();
      const bool changed = meshChangedSinceSaved();
      const std::string file = meshFiles.loaded.path;
      progressStopAtCheck(k);
      testing::internal::CaptureStderr();
      c.act();
      const std::string messages = testing::internal::GetCapturedStderr();
      progressStopAtCheck(0);
      if (resultLine() != "Cancelled: " + std::string(c.label)) {
        EXPECT_EQ(resultLine().rfind("Cancelled", 0), std::string::npos) << resultLine();
        break;  // k is past the action's last look
      }
      ++cancelled;
      EXPECT_TRUE(MeshStoreBytes::take() == before);
      // (A plain command's option only counts its activations.)
      for (int i = 0; i < buttonCount; ++i) {
        if (buttonPanel.table[i].optionCount != 255) {
          EXPECT_EQ(buttonPanel.table[i].currentOption, options[i]) << "button " << i;
        }
      }
      EXPECT_EQ(undoStepCount(), steps);
      EXPECT_EQ(meshChangedSinceSaved(), changed);
      EXPECT_EQ(meshFiles.loaded.path, file);
      EXPECT_EQ(messages.find("message:"), std::string::npos) << messages;
      // A detection stopped part-way keeps no half result.
      if (std::string(c.name) == "Srch Chunk") {
        EXPECT_EQ(analysis.faceChunkIds, nullptr);
      }
      if (std::string(c.name) == "Ma Coll Ed") {
        EXPECT_EQ(analysis.collidedEdgeFlags, nullptr);
      }
      // The mesh still works: the action runs whole now.
      drawFrame();
    }
    EXPECT_GT(cancelled, 0) << "the action never looked at the stop request";
  }
}

// A cancelled save writes nothing: the file there stays as it was.
TEST_F(LongWorkTest, CancelledSavesLeaveTheFilesAlone) {
  freshMesh();
  const std::string saved = workDir.path() + "/kept.asc";
  writeFileBytes(saved, "old bytes");
  writeFileBytes(workDir.path() + "/object.asc", "old asc");
  writeFileBytes(workDir.path() + "/object.3ds", "old 3ds");
  for (int k : {1, 2, 3}) {
    progressStopAtCheck(k);
    EXPECT_FALSE(saveMeshAs(saved.c_str()));
    progressStopAtCheck(0);
    EXPECT_TRUE(readFileBytes(saved) == "old bytes");
    EXPECT_EQ(resultLine(), "Cancelled: Save");
  }
  progressStopAtCheck(1);
  activateTo(buttonSaveObject, 0);
  progressStopAtCheck(0);
  EXPECT_EQ(resultLine(), "Cancelled: save obj.");
  EXPECT_TRUE(readFileBytes(workDir.path() + "/object.asc") == "old asc");
  EXPECT_TRUE(readFileBytes(workDir.path() + "/object.3ds") == "old 3ds");
  // Whole, both are written and the mesh counts as saved.
  button(buttonSetWeldTolerance).currentOption = 6;
  activateTo(buttonRemoveRedundant, 0);
  EXPECT_TRUE(meshChangedSinceSaved());
  EXPECT_TRUE(saveMeshAs(saved.c_str()));
  EXPECT_FALSE(readFileBytes(saved) == "old bytes");
  EXPECT_FALSE(meshChangedSinceSaved());
}

// Escape that arrives while the work runs stops it; any other input that
// arrives meanwhile is dropped, not served afterwards.
TEST_F(LongWorkTest, EscapeDuringTheWorkStopsItAndOtherInputIsDropped) {
  freshMesh();
  const MeshStoreBytes before = MeshStoreBytes::take();
  platformPostMessage({messageKeyDown, 'T', 0});  // do triang., were it served
  platformPostMessage({messageKeyDown, keyEscape, 0});
  platformPostMessage({messageLeftDown, mouseLeftButton, packPoint(100, 100)});
  activateTo(buttonRemoveInside, 0);  // 972 views: far longer than one input slice
  EXPECT_EQ(resultLine(), "Cancelled: Rm ins fac");
  EXPECT_TRUE(MeshStoreBytes::take() == before);
  EXPECT_EQ(undoStepCount(), 0);
  EXPECT_FALSE(platformMessagePending());
  // The Escape stopped the work, it did not quit.
  PlatformMessage m;
  EXPECT_FALSE(platformPeekMessage(&m));
}

// Each stage that names its amount of work reports 0 % and then rising
// tenths up to 100 %.
TEST_F(LongWorkTest, ProgressRisesToTheWholeInEveryStage) {
  for (const LongCase& c : longCases()) {
    if (std::string(c.name) == "dr. model 22") continue;  // its amount is an estimate
    SCOPED_TRACE(c.name);
    freshMesh();
    c.setUp();
    reports.clear();
    setProgressReporter(recordReport);
    c.act();
    setProgressReporter(nullptr);
    ASSERT_FALSE(reports.empty());
    for (size_t i = 0; i < reports.size(); ++i) {
      const bool stageStarts = i == 0 || reports[i].percent == 0;
      if (stageStarts) {
        EXPECT_EQ(reports[i].percent, 0) << reports[i].text;
        if (i > 0) {
          EXPECT_EQ(reports[i - 1].percent, 100) << reports[i - 1].text << " ends short";
        }
      } else {
        EXPECT_EQ(reports[i].text, reports[i - 1].text);
        EXPECT_GT(reports[i].percent, reports[i - 1].percent) << reports[i].text;
        EXPECT_EQ(reports[i].percent % 10, 0);
      }
    }
    EXPECT_EQ(reports.back().percent, 100) << reports.back().text;
  }
}

// What each action says when it has run.
TEST_F(LongWorkTest, ResultLines) {
  struct Said {
    const char* name;
    std::function<void()> setUp;
    std::function<void()> act;
    const char* line;
  };
  const Said cases[] = {
      {"weld", [] { button(buttonSetWeldTolerance).currentOption = 6; },
       [] { activateTo(buttonRemoveRedundant, 0); }, "Rm red ver: 2,208 -> 718 faces, 1,106 -> 369 vertices"},
      {"inside faces", nothing, [] { activateTo(buttonRemoveInside, 0); },
       "Rm ins fac: 2,208 -> 2,208 faces, 1,106 -> 1,106 vertices"},
      {"chunks", nothing, [] { activateTo(buttonSearchChunks, 1); }, "Srch Chunk: 1 chunk"},
      {"collided edges", [] { key('M'); }, [] { activateTo(buttonMarkCollided, 1); }, "Ma Coll Ed: "},
      {"subdivision", nothing, [] { activateTo(buttonDoTriangulate, 0); }, "do triang.: 2,208 -> "},
      {"displacement", nothing, [] { activateTo(buttonDoDisplace, 0); },
       "do displ.: 1,106 vertices, 2,208 faces"},
      {"merge", nothing, [] { key('M'); }, "Merged torus.3ds: "},
      {"undo", [] { activateTo(buttonDoDisplace, 0); }, [] { key('Z' | keyModCtrl); }, "Undo: do displ."},
      {"nothing to undo", nothing, [] { key('Z' | keyModCtrl); }, "Nothing to undo"},
      {"save obj.", nothing, [] { activateTo(buttonSaveObject, 0); },
       "save obj.: object.asc and object.3ds, 1,106 vertices, 2,208 faces"},
  };
  for (const Said& c : cases) {
    SCOPED_TRACE(c.name);
    freshMesh();
    c.setUp();
    c.act();
    EXPECT_EQ(resultLine().rfind(c.line, 0), 0u) << resultLine();
    // Kept through frames, gone with the next action.
    drawFrame();
    EXPECT_EQ(resultLine().rfind(c.line, 0), 0u) << resultLine();
    activateTo(buttonZoomIn, 0);
    EXPECT_EQ(resultLine(), "");
  }
}

// The quit question, answered by the next key or click, comes only when the
// mesh changed since it was loaded or saved, and only in the window.
TEST_F(LongWorkTest, QuitAsksOnlyForAChangedMeshInTheWindow) {
  struct Quit {
    const char* name;
    bool window;
    std::function<void()> setUp;
    std::vector<PlatformMessage> answer;  // waiting when the quit comes
    bool quits;
  };
  const auto weld = [] {
    button(buttonSetWeldTolerance).currentOption = 6;
    activateTo(buttonRemoveRedundant, 0);
    ASSERT_TRUE(meshChangedSinceSaved());
  };
  const PlatformMessage yes{messageKeyDown, 'Y', 0}, no{messageKeyDown, 'N', 0};
  const PlatformMessage shift{messageKeyDown, keyShift, 0}, click{messageLeftDown, mouseLeftButton, 0};
  const Quit cases[] = {
      {"unchanged", true, nothing, {}, true},
      {"changed, Y", true, weld, {yes}, true},
      {"changed, N", true, weld, {no}, false},
      {"changed, Shift then Y", true, weld, {shift, yes}, true},
      {"changed, a click", true, weld, {click}, false},
      {"changed, headless", false, weld, {}, true},
      {"changed and undone", true, [&] { weld(); key('Z' | keyModCtrl); }, {}, true},
      {"undone and redone", true, [&] { weld(); key('Z' | keyModCtrl); key('Y' | keyModCtrl); }, {no}, false},
      {"changed and saved", true,
       [&] {
         weld();
         ASSERT_TRUE(saveMeshAs("saved.stl"));
       },
       {}, true},
      {"saved, then changed", true,
       [&] {
         ASSERT_TRUE(saveMeshAs("saved.stl"));
         weld();
       },
       {no}, false},
      {"a cancelled change", true,
       [] {
         progressStopAtCheck(1);
         activateTo(buttonRemoveRedundant, 0);
         progressStopAtCheck(0);
       },
       {}, true},
      {"loaded after a change", true,
       [&] {
         weld();
         key('N');
       },
       {}, true},
  };
  for (uint32_t quitKey : {(uint32_t)keyEscape, 'Q' | keyModCtrl, (uint32_t)messageDestroy}) {
    for (const Quit& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", quit by " << quitKey);
      freshMesh();
      c.setUp();
      setQuitGuardInHeadless(c.window);
      for (const PlatformMessage& m : c.answer) platformPostMessage(m);
      if (quitKey == messageDestroy)
        windowProcedure(messageDestroy, 0, 0);
      else
        key(quitKey);
      setQuitGuardInHeadless(false);
      PlatformMessage m{};
      bool quit = false;
      while (platformPeekMessage(&m)) quit = quit || m.kind == messageQuit;
      EXPECT_EQ(quit, c.quits);
    }
  }
}

// Headless: --progress prints the stages and the result lines, and a
// script's cancel-after stops the next long work on the same path.
TEST(LongWorkScript, ProgressLinesAndCancelAfter) {
  const std::vector<std::string> arguments = {"--headless", "--progress", "--script", "-", sample("sphere.3ds")};
  const ProgramRun whole = runProgram(programBaseline, arguments, "button \"Rm ins fac\"\nstats\n");
  EXPECT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_NE(whole.err.find("progress Remove inside faces 0%\n"), std::string::npos) << whole.err;
  EXPECT_NE(whole.err.find("progress Remove inside faces 50%\n"), std::string::npos) << whole.err;
  EXPECT_NE(whole.err.find("progress Remove inside faces 100%\n"), std::string::npos) << whole.err;
  EXPECT_NE(whole.err.find("result Rm ins fac: 2,208 -> "), std::string::npos) << whole.err;

  const ProgramRun stopped =
      runProgram(programBaseline, arguments, "stats\ncancel-after 0\nbutton \"Rm ins fac\"\nstats\n");
  EXPECT_EQ(stopped.exitCode, 0) << stopped.err;
  EXPECT_NE(stopped.err.find("result Cancelled: Rm ins fac\n"), std::string::npos) << stopped.err;
  EXPECT_EQ(stopped.err.find("progress Remove inside faces 100%"), std::string::npos) << stopped.err;
  const size_t first = stopped.out.find("stats ");
  ASSERT_NE(first, std::string::npos);
  const std::string before = stopped.out.substr(first, stopped.out.find('\n', first) - first);
  EXPECT_NE(stopped.out.find(before, first + 1), std::string::npos) << stopped.out;

  // Without --progress nothing of it is printed; a cancelled open fails the run.
  const ProgramRun quiet = runProgram(programBaseline, {"--headless", "--script", "-", sample("sphere.3ds")},
                                      "cancel-after 0\nbutton \"Rm ins fac\"\n");
  EXPECT_EQ(quiet.err.find("progress"), std::string::npos) << quiet.err;
  EXPECT_EQ(quiet.err.find("result"), std::string::npos) << quiet.err;
  const ProgramRun malformed =
      runProgram(programBaseline, {"--headless", "--script", "-", sample("sphere.3ds")}, "cancel-after soon\n");
  EXPECT_EQ(malformed.exitCode, 2);
}

}  // namespace
