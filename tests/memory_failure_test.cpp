// Every button action (and key) that allocates, driven through the window
// procedure as a user drives it, with each of its page allocations made to
// fail in turn (n = 1, 2, ... until the action runs without the hook
// firing). After each failure: "Memory fail." shown once, the mesh
// (positions, faces, edge table and counts) exactly as before the action,
// and a frame still renders in every mode. An allocation whose failure has a
// fallback gives the same result as the run without failure and no message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mesh/analysis.h"
#include "mesh/bezier_state.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "mesh/raw_texture.h"
#include "meshops/collided_edges.h"
#include "meshops/detect_chunks.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "render/frame_driver.h"
#include "render/frame_stages.h"
#include "render/generated_images.h"
#include "render/lights.h"
#include "render/transform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/long_pipe.h"
#include "shell/panel.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/settings.h"
#include "shell/undo.h"
#include "shell/window_procedure.h"
#include "tests/test_support.h"

namespace {



// The counts of `s`, and what differs from `other`.
std::string describe(const MeshStoreBytes& s, const MeshStoreBytes& other) {
  std::string text = "vertices=" + std::to_string(s.vertices) + " faces=" + std::to_string(s.faceTotal) +
                     " edges=" + std::to_string(s.edgeTotal) + " merged=" + std::to_string(s.mergedVertices) +
                     "/" + std::to_string(s.mergedFaces) + "; differs in";
  if (s.positions != other.positions) text += " positions";
  if (s.faces != other.faces) text += " faces";
  if (s.edges != other.edges) text += " edges";
  return text;
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void key(uint32_t code) { windowProcedure(messageKeyDown, code, 0); }
// The open-file dialogs of the keys M and N answer with torus.3ds (only when
// they open: a change refused before its dialog leaves nothing queued).
bool answerTorus() {
  platformQueueChooserAnswer((std::string(sourceDir) + "/samples/torus.3ds").c_str());
  return true;
}

// Activation through the window procedure that lands on option n.
void activateTo(uint16_t id, int n) {
  ButtonRecord& b = button(id);
  b.currentOption = (uint8_t)((n + b.optionCount - 1) % b.optionCount);
  windowProcedure(messageScriptButton, id, 0);
}

// Deletes the first third of the faces in place, leaving degenerate faces
// and unused vertices for the clean-up actions.
void deleteSomeFaces() {
  for (int32_t f = 0; f < meshStore.faceCount / 3; ++f) meshStore.faceVertices[f] = {0, 0, 0};
  prepareMesh(meshStore, false, texProjectionSetting());
  drawFrame();
}

struct ActionCase {
  const char* name;
  std::function<void()> setUp;  // after the fresh start-up mesh
  std::function<void()> act;
  bool changesMesh;  // the run without failure changes the mesh
};

class MemoryFailureTest : public HeadlessShellTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startHeadlessShell("memory", 800, 500));
    ASSERT_TRUE(workDir.enter("memoryfail"));  // `save obj.` writes here
    // The pipe editor refits the control points in place at every "edit".
    std::memcpy(startPipePoints, pipeCurve.controlPoints, sizeof startPipePoints);
    platformChooserAnswerSource = answerTorus;
  }
  void TearDown() override {
    pageAllocFailAfter(0);
    platformChooserAnswerSource = nullptr;
    clearUndoHistory();
    releaseAnalysisData();
    HeadlessShellTest::TearDown();
  }

  // The start state of every run: sphere.3ds as the start-up file, the panel
  // at its start options, one frame drawn, no undo history.
  static void freshMesh() {
    std::memcpy(pipeCurve.controlPoints, startPipePoints, sizeof startPipePoints);
    startFromSphereSample();
  }

  // Every render mode draws a frame of the mesh as it stands (the pipe
  // editor's frame instead while it is open: it draws no mesh).
  static void renderEveryMode() {
    if (buttonOption(buttonLongPipe) == 1) {
      drawFrame();
      return;
    }
    ASSERT_TRUE(meshStoreHoldsCounts());
    const uint8_t mode = button(buttonDrawModel).currentOption;
    for (int m = 0; m <= 22; ++m) {
      button(buttonDrawModel).currentOption = (uint8_t)m;
      renderFrame(meshStore, currentRenderSettings());
    }
    button(buttonDrawModel).currentOption = mode;
    drawFrame();
  }

  // Runs the case with allocation n failing; gives the messages shown and
  // whether the hook fired.
  static bool runFailing(const ActionCase& c, int n, std::string* messages) {
    pageAllocFailAfter(n);
    testing::internal::CaptureStderr();
    c.act();
    *messages = testing::internal::GetCapturedStderr();
    const bool fired = n > 0 && !pageAllocFailPending();
    pageAllocFailAfter(0);
    return fired;
  }

  static void check(const ActionCase& c) {
    SCOPED_TRACE(c.name);
    freshMesh();
    c.setUp();
    const MeshStoreBytes before = MeshStoreBytes::take();
    std::string messages;
    runFailing(c, 0, &messages);
    ASSERT_EQ(messages.find("message:"), std::string::npos) << messages;
    const MeshStoreBytes expected = MeshStoreBytes::take();
    if (c.changesMesh) {
      ASSERT_FALSE(expected == before) << "the case must change the mesh";
    }

    int failures = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "allocation " << n);
      ASSERT_LT(n, 200);
      freshMesh();
      c.setUp();
      ASSERT_TRUE(MeshStoreBytes::take() == before) << describe(MeshStoreBytes::take(), before) << ": the fresh state must repeat";
      const int undoSteps = undoStepCount();
      if (!runFailing(c, n, &messages)) {
        EXPECT_TRUE(MeshStoreBytes::take() == expected) << describe(MeshStoreBytes::take(), expected);
        break;
      }
      const MeshStoreBytes now = MeshStoreBytes::take();
      if (messages.empty()) {
        // A fallback took the failed allocation's place.
        EXPECT_TRUE(now == expected) << describe(now, expected);
      } else {
        ++failures;
        EXPECT_EQ(occurrences(messages, "message: Memory fail.\n"), 1u) << messages;
        EXPECT_EQ(occurrences(messages, "message:"), 1u) << messages;
        // The undo snapshot, taken first, is the one allocation whose failure
        // lets the change go on (without an undo step).
        const bool undoSnapshotFailed = n <= 2 && now == expected && undoStepCount() == undoSteps;
        EXPECT_TRUE(now == before || undoSnapshotFailed) << describe(now, before);
        EXPECT_EQ(undoStepCount(), undoSteps) << "a failed change leaves no undo step";
      }
      renderEveryMode();
      // The mesh still works: the action succeeds now that memory is there.
      if (n == 1) {
        freshMesh();
        c.setUp();
        runFailing(c, 0, &messages);
        EXPECT_TRUE(MeshStoreBytes::take() == expected);
      }
    }
    EXPECT_GT(failures, 0) << "no allocation of the action reported a failure";
  }

  TemporaryWorkingDirectory workDir;
  static Vec3 startPipePoints[pipeControlPointCapacity + 1];
};

Vec3 MemoryFailureTest::startPipePoints[pipeControlPointCapacity + 1];

TEST_F(MemoryFailureTest, MeshOperationsOfThePanel) {
  const std::function<void()> nothing = [] {};
  const ActionCase cases[] = {
      {"do displ.", nothing, [] { activateTo(buttonDoDisplace, 0); }, true},
      {"do triang.", nothing, [] { activateTo(buttonDoTriangulate, 0); }, true},
      {"Rm unu ver", deleteSomeFaces, [] { activateTo(buttonRemoveUnused, 0); }, true},
      {"Rm red ver", nothing,
       [] {
         button(buttonSetWeldTolerance).currentOption = 6;
         activateTo(buttonRemoveRedundant, 0);
       },
       true},
      {"Del. chunk calc", deleteSomeFaces, [] { activateTo(buttonDeleteChunk, 2); }, true},
      {"Sm ins edg",
       [] {
         key('M');
         activateTo(buttonMarkCollided, 1);
         ASSERT_GT(analysis.collidedEdgeCount, 0);
       },
       [] { activateTo(buttonSmoothInside, 0); }, true},
      {"Rm ins fac", nothing, [] { activateTo(buttonRemoveInside, 0); }, false},
      {"Crop front", nothing, [] { activateTo(buttonCropFront, 0); }, true},
      {"Clip faces", nothing, [] { activateTo(buttonClipFaces, 0); }, false},
  };
  for (const ActionCase& c : cases) check(c);
}

TEST_F(MemoryFailureTest, ObjectsAndFiles) {
  const std::function<void()> nothing = [] {};
  const ActionCase cases[] = {
      {"cur object hrt", nothing, [] { activateTo(buttonCurrentObject, 1); }, true},
      {"cur object file", [] { activateTo(buttonCurrentObject, 2); }, [] { activateTo(buttonCurrentObject, 0); },
       true},
      {"bezier sr. pot", nothing, [] { activateTo(buttonBezierSurface, 1); }, true},
      {"bezier sr. off", [] { activateTo(buttonBezierSurface, 2); }, [] { activateTo(buttonBezierSurface, 0); },
       true},
      // The tube follows the curve of the editor's last frame.
      {"Long pipe calc",
       [] {
         activateTo(buttonLongPipe, 1);
         drawFrame();
       },
       [] { activateTo(buttonLongPipe, 2); }, true},
      {"Long pipe off",
       [] {
         activateTo(buttonLongPipe, 1);
         drawFrame();
         activateTo(buttonLongPipe, 2);
       },
       [] { activateTo(buttonLongPipe, 0); }, true},
      {"key M", nothing, [] { key('M'); }, true},
      {"key N", nothing, [] { key('N'); }, true},
      {"save obj.", nothing, [] { activateTo(buttonSaveObject, 0); }, false},
  };
  for (const ActionCase& c : cases) check(c);
}

// The analysis actions keep the mesh as it is in any case; a failure leaves
// no labels or flags behind, and their buttons off.
TEST_F(MemoryFailureTest, AnalysisLeavesNoHalfResult) {
  const std::function<void()> nothing = [] {};
  const ActionCase cases[] = {
      {"Srch Chunk on", nothing, [] { activateTo(buttonSearchChunks, 1); }, false},
      {"Ma Coll Ed on", [] { key('M'); },
       [] { activateTo(buttonMarkCollided, 1); }, false},
  };
  for (const ActionCase& c : cases) check(c);
  for (uint16_t id : {buttonSearchChunks, buttonMarkCollided}) {
    for (int n = 1;; ++n) {
      freshMesh();
      std::string messages;
      pageAllocFailAfter(n);
      testing::internal::CaptureStderr();
      activateTo(id, 1);
      messages = testing::internal::GetCapturedStderr();
      const bool fired = !pageAllocFailPending();
      pageAllocFailAfter(0);
      if (!fired) break;
      if (messages.empty()) continue;
      const bool absent = id == buttonSearchChunks ? analysis.faceChunkIds == nullptr : analysis.collidedEdgeFlags == nullptr;
      EXPECT_TRUE(absent) << id << " " << n;
      EXPECT_EQ(buttonOption(id), 0) << id << " " << n << ": the button is off again";
    }
  }
}

// Undo and redo move arrays rather than copy them: a failure of the derived
// arrays for the restored counts keeps the mesh of the moment, edge table
// included.
TEST_F(MemoryFailureTest, UndoAndRedoKeys) {
  const ActionCase cases[] = {
      {"Ctrl+Z", [] { key('T'); }, [] { key('Z' | keyModCtrl); }, true},
      {"Ctrl+Y",
       [] {
         key('T');
         key('Z' | keyModCtrl);
       },
       [] { key('Y' | keyModCtrl); }, true},
  };
  for (const ActionCase& c : cases) check(c);
}

// The file images of the keys X and of the start-up choice: "Memory fail."
// (not the message for a bad file), and the texture or the kept file as it
// was.
TEST_F(MemoryFailureTest, FileImagesOfKeyXAndTheStartUpChoice) {
  freshMesh();
  const std::string raw = workDir.path() + "/stripes.raw";
  std::string bytes(rawTextureBytes, '\0');
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = (char)(k * 7 / 3);
  writeFileBytes(raw, bytes);
  const std::vector<uint32_t> pictureBefore(screen.texture, screen.texture + 512 * 512);
  const std::string fileBefore(reinterpret_cast<const char*>(meshFiles.loaded.data), meshFiles.loaded.size);
  const MeshStoreBytes before = MeshStoreBytes::take();
  platformChooserAnswerSource = nullptr;
  for (int startUp = 0; startUp < 2; ++startUp) {
    SCOPED_TRACE(startUp ? "start-up choice" : "key X");
    platformQueueChooserAnswer(startUp ? sample("torus.3ds").c_str() : raw.c_str());
    pageAllocFailAfter(1);
    testing::internal::CaptureStderr();
    if (startUp)
      EXPECT_EQ(chooseStartupMeshFile(), startupMeshFileUnreadable);
    else
      key('X');
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n");
    EXPECT_FALSE(pageAllocFailPending());
    pageAllocFailAfter(0);
    EXPECT_TRUE(std::equal(pictureBefore.begin(), pictureBefore.end(), screen.texture));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(meshFiles.loaded.data), meshFiles.loaded.size), fileBefore);
    EXPECT_TRUE(MeshStoreBytes::take() == before);
  }
  renderEveryMode();
  platformQueueChooserAnswer(raw.c_str());
  key('X');
  EXPECT_FALSE(std::equal(pictureBefore.begin(), pictureBefore.end(), screen.texture)) << "loads once memory is there";
}

// Mode 20 takes one block per frame: a frame without it shows "Memory fail."
// once, draws nothing of the mesh and the loop goes on; the next frame with
// memory draws the mode again.
TEST_F(MemoryFailureTest, DepthPeelingFrameWithoutItsBuffer) {
  freshMesh();
  button(buttonDrawModel).currentOption = 20;
  renderFrame(meshStore, currentRenderSettings());
  const std::vector<uint32_t> picture(screen.frameBuffer, screen.frameBuffer + (size_t)screen.viewWidth * screen.viewHeight);
  const MeshStoreBytes before = MeshStoreBytes::take();
  int failures = 0;
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 50);
    releaseDepthPeeling();  // the kept block would spare the frame its allocation
    pageAllocFailAfter(n);
    testing::internal::CaptureStderr();
    renderFrame(meshStore, currentRenderSettings());
    const std::string messages = testing::internal::GetCapturedStderr();
    const bool fired = !pageAllocFailPending();
    pageAllocFailAfter(0);
    if (!fired) break;
    ++failures;
    EXPECT_EQ(messages, "message: Memory fail.\n") << n;
    EXPECT_TRUE(MeshStoreBytes::take() == before) << n;
    renderFrame(meshStore, currentRenderSettings());
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), screen.frameBuffer)) << n;
  }
  EXPECT_GT(failures, 0);
}

}  // namespace

namespace {

// Whether every colour byte of `picture` is at least that of `reference`
// (a frame drawn without shadows is nowhere darker than the one with them).
bool nowhereDarker(const std::vector<uint32_t>& picture, const std::vector<uint32_t>& reference) {
  for (size_t p = 0; p < picture.size(); ++p)
    for (int shift = 0; shift < 24; shift += 8)
      if (((picture[p] >> shift) & 0xFF) < ((reference[p] >> shift) & 0xFF)) return false;
  return true;
}

// The memory a frame takes for its mode, made to fail allocation by
// allocation in every mode: "Memory fail." once, the mesh untouched, a
// picture without the mode's extra (the ground shadow of mode 0, the shadows
// of mode 22: nowhere darker than the full picture), and the next frame with
// memory the full picture again. Memory that only speeds a frame up fails
// silently and leaves the full picture. A frame of another mode comes first each
// time, since the kept arrays of a mode go back then.
TEST_F(MemoryFailureTest, FramesOfEveryModeWithoutTheirMemory) {
  freshMesh();
  // The ground shadow of mode 0 beside the sphere.
  viewTransform.zoom = (float)(screen.viewHeight / 8);
  const float savedLight[2] = {sceneLights.positions[0][0], sceneLights.positions[0][1]};
  sceneLights.positions[0][0] = sceneLights.positions[0][1] = -900.0f;
  const MeshStoreBytes before = MeshStoreBytes::take();
  const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
  auto frameIn = [](int mode) {
    button(buttonDrawModel).currentOption = (uint8_t)mode;
    renderFrame(meshStore, currentRenderSettings());
  };
  int modesWithMemory = 0;
  for (int mode = 0; mode <= 22; ++mode) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    const int other = mode == 1 ? 2 : 1;
    frameIn(other);
    frameIn(mode);
    const std::vector<uint32_t> full(screen.frameBuffer, screen.frameBuffer + pixels);
    int failures = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "allocation " << n);
      ASSERT_LT(n, 50);
      frameIn(other);
      pageAllocFailAfter(n);
      testing::internal::CaptureStderr();
      frameIn(mode);
      const std::string messages = testing::internal::GetCapturedStderr();
      const bool fired = !pageAllocFailPending();
      pageAllocFailAfter(0);
      if (!fired) {
        EXPECT_EQ(messages, "");
        break;
      }
      EXPECT_TRUE(MeshStoreBytes::take() == before);
      const std::vector<uint32_t> without(screen.frameBuffer, screen.frameBuffer + pixels);
      if (messages.empty()) {
        // Memory that only speeds the frame up: it goes without, silently,
        // and draws the full picture.
        EXPECT_EQ(without, full) << "a silent failure changed the picture";
      } else {
        ++failures;
        EXPECT_EQ(messages, "message: Memory fail.\n");
        if (mode == 0 || mode == 22) {
          EXPECT_TRUE(nowhereDarker(without, full));
          EXPECT_NE(without, full) << "the shadows are left out";
        }
      }
      frameIn(mode);
      EXPECT_TRUE(std::equal(full.begin(), full.end(), screen.frameBuffer));
    }
    modesWithMemory += failures > 0;
    if (mode == 0 || mode == 20 || mode == 22) {
      EXPECT_GT(failures, 0);
    }
  }
  EXPECT_EQ(modesWithMemory, 3);
  sceneLights.positions[0][0] = savedLight[0];
  sceneLights.positions[0][1] = savedLight[1];
}

// Mode 0 frames that go on without their arrays say so once, not every
// frame; once the arrays have been had a later failure says so again.
TEST_F(MemoryFailureTest, SpotLightFramesReportAFailureOnce) {
  freshMesh();
  button(buttonDrawModel).currentOption = 1;
  renderFrame(meshStore, currentRenderSettings());
  button(buttonDrawModel).currentOption = 0;
  std::string messages;
  for (int frame = 0; frame < 3; ++frame) {
    pageAllocFailAfter(1);
    testing::internal::CaptureStderr();
    renderFrame(meshStore, currentRenderSettings());
    messages += testing::internal::GetCapturedStderr();
    EXPECT_FALSE(pageAllocFailPending());
  }
  pageAllocFailAfter(0);
  EXPECT_EQ(messages, "message: Memory fail.\n");
  testing::internal::CaptureStderr();
  renderFrame(meshStore, currentRenderSettings());
  button(buttonDrawModel).currentOption = 1;
  renderFrame(meshStore, currentRenderSettings());
  button(buttonDrawModel).currentOption = 0;
  pageAllocFailAfter(1);
  renderFrame(meshStore, currentRenderSettings());
  pageAllocFailAfter(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message: Memory fail.\n");
}

}  // namespace
