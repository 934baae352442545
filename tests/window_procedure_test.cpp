// The window procedure on the headless backend: keys, mouse drags and the
// button actions they trigger, all within the message that caused them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/random.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "mesh/read_3ds.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "render/frame_driver.h"
#include "render/lights.h"
#include "render/transform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/panel.h"
#include "render/screen.h"
#include "shell/panel_images.h"
#include "shell/settings.h"
#include "shell/window_procedure.h"
#include "tests/test_support.h"

namespace {


// Pads the copied bytes with 16 zeros but passes the unpadded length, so the scan is told the
// file's true size and the padding never counts as content.
Mesh3dsCounts countsOf(const std::string& path) {
  const std::string bytes = readFileBytes(path);
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  data.resize(data.size() + 16);
  return scan3dsCounts(data.data(), bytes.size());
}

// What a message may change, for the "nothing happened" checks.
struct Snapshot {
  std::vector<uint8_t> options;
  int32_t vertices, faces, edges, mergedVertices, mergedFaces;
  std::vector<float> positions;
  float zoomValue;
  std::array<float, 4> direction;
  uint32_t texel;
  uint16_t seed;
  int offset;

  // Copies everything by value, so a snapshot stays as it was while later messages change the
  // globals. Two calls, one on each side of a message, give the pair to compare.
  static Snapshot take() {
    Snapshot s;
    s.options = buttonOptions();
    s.vertices = meshStore.vertexCount;
    s.faces = meshStore.faceCount;
    s.edges = meshStore.edgeCount;
    s.mergedVertices = meshStore.mergedVertexCount;
    s.mergedFaces = meshStore.mergedFaceCount;
    // Reads the vertex array as a flat run of floats, three per vertex. This holds only while the
    // position type is exactly three packed floats; an added member would shift every later value.
    const float* p = reinterpret_cast<const float*>(meshStore.vertexPositions);
    s.positions.assign(p, p + 3 * meshStore.vertexCount);
    s.zoomValue = viewTransform.zoom;
    std::memcpy(s.direction.data(), viewTransform.lightDirection, sizeof viewTransform.lightDirection);
    // One texel stands in for the whole texture, so a change that happens to leave index 1000
    // alone goes unnoticed.
    s.texel = screen.texture[1000];
    s.seed = randomSeed;
    s.offset = scrollOffset();
    return s;
  }
  // Memberwise and exact, floats included: a zoom or position that moved by one rounding step
  // makes two snapshots differ. Tests that tolerate rounding must compare the members themselves.
  bool operator==(const Snapshot&) const = default;
};

// Gives each test a started headless shell with known settings, a sphere as the mesh and a drawn
// panel. The static helpers call the window procedure directly instead of queueing messages, so an
// action's effects can be checked as soon as the helper returns.
class WindowProcedureTest : public HeadlessShellTest {
 protected:
  void SetUp() override {
    // A fatal failure here leaves SetUp at once, and googletest then skips the test body, so no
    // test runs against a shell that did not start.
    ASSERT_TRUE(startHeadlessShell("window"));
    actionSettings.displacementFactor = 5800;
    actionSettings.targetColour = 0xFFFFFF;
    actionSettings.pipeSamplesPerSegment = 12;
    // Depends on the view height, so it has to follow the shell start. The zoom tests multiply up
    // from this value.
    viewTransform.zoom = (float)(screen.viewHeight / 2);
    installPreparedSphere(300);
    drawPanel();
  }

  static intptr_t key(uint32_t code) { return windowProcedure(messageKeyDown, code, 0); }
  static void mouse(uint32_t kind, int x, int y) { windowProcedure(kind, 0, packPoint(x, y)); }
  // Turns a button's panel coordinates into a client point: the panel begins at the right edge of
  // the view, and scrolling moves its rows up. A button whose first row is 342 is hit at y = 342 +
  // 9 - 200 = 151 when the offset is 200. Nothing checks that the point is on screen, so a test
  // must scroll a low button into reach first.
  static void click(uint16_t id) {
    const ButtonRecord& b = button(id);
    const int x = screen.viewWidth + b.x1 + 10, y = b.y1 + 9 - scrollOffset();
    mouse(messageLeftDown, x, y);
    mouse(messageLeftUp, x, y);
  }
};

TEST_F(WindowProcedureTest, KeysAndClicksRunTheActionWithinTheMessage) {
  const float start = viewTransform.zoom;
  EXPECT_EQ(key(keyF1 + 2), 0);  // F3, zoom in
  // Exact float equality works because the expected value repeats the same single-precision
  // products in the same order. Zooming in and then out does not restore the start, as 1.2 * 0.8
  // is 0.96, so each later check carries the whole chain of factors.
  EXPECT_EQ(viewTransform.zoom, start * 1.2f);
  // The command is back to 0 when the call returns, which shows the action ran inside the message
  // and was not left for a later frame.
  EXPECT_EQ(buttonPanel.activeCommand, 0);
  key(keyKeypadSubtract);  // zoom out by its second key
  EXPECT_EQ(viewTransform.zoom, start * 1.2f * 0.8f);
  click(buttonZoomIn);
  EXPECT_EQ(viewTransform.zoom, start * 1.2f * 0.8f * 1.2f);
  EXPECT_EQ(buttonPanel.activeCommand, 0);
  // A script activation acts like the click.
  windowProcedure(messageScriptButton, buttonZoomOut, 0);
  EXPECT_EQ(viewTransform.zoom, start * 1.2f * 0.8f * 1.2f * 0.8f);
  EXPECT_EQ(buttonPanel.activeCommand, 0);
}

TEST_F(WindowProcedureTest, SettingActionsFollowTheNewOption) {
  // dsp factor starts at 5800 and, once activated, gives its option's value.
  std::vector<int32_t> factors;
  for (int i = 0; i < 5; ++i) {
    key('F');
    factors.push_back(actionSettings.displacementFactor);
  }
  // The options form a cycle of four: the fourth press wraps round to 6800 and the fifth gives
  // 13000 again. The 5800 from SetUp is not in the cycle, so it never comes back.
  EXPECT_EQ(factors, (std::vector<int32_t>{13000, 30000, 60000, 6800, 13000}));
  EXPECT_EQ(buttonOption(buttonTriangulateScope), 0);  // F never reaches t&d wh|pos
  key('C');
  EXPECT_EQ(actionSettings.targetColour, 0u);
  key('C');
  EXPECT_EQ(actionSettings.targetColour, 0xFFFFFFu);
  // Lp quality shares I with Lp segs cn, so only a click reaches it.
  std::vector<int32_t> samples;
  for (int i = 0; i < 4; ++i) {
    click(buttonPipeQuality);
    samples.push_back(actionSettings.pipeSamplesPerSegment);
  }
  // Also a cycle of four. The 12 set beforehand does not decide where it starts: the first click
  // goes to option 1, value 8, and the fourth wraps to option 0, value 4.
  EXPECT_EQ(samples, (std::vector<int32_t>{8, 12, 16, 4}));
  key('I');
  EXPECT_EQ(actionSettings.pipeSamplesPerSegment, 4);
  EXPECT_EQ(buttonOption(buttonPipeQuality), 0);
}

TEST_F(WindowProcedureTest, UpArrowDoesNothing) {
  // Moves the zoom away from its starting value first, so a key that reset the view would show up
  // in the comparison.
  key(keyF1 + 2);
  const Snapshot before = Snapshot::take();
  EXPECT_EQ(key(keyUp), 0);
  EXPECT_EQ(key((uint32_t)keyUp | keyModShift), 0);
  EXPECT_TRUE(Snapshot::take() == before);
  EXPECT_EQ(buttonPanel.activeCommand, 0);
  // An empty queue shows that the key posted nothing either, which the snapshot could not reveal.
  PlatformMessage m;
  EXPECT_FALSE(platformPeekMessage(&m));
}

TEST_F(WindowProcedureTest, EscapeAndDestructionPostTheQuitMessage) {
  for (uint32_t kind : {messageKeyDown, messageDestroy}) {
    // Both kinds get the Escape code as first parameter. The posted quit message must still carry
    // 0, so the code is not passed on with it.
    EXPECT_EQ(windowProcedure(kind, keyEscape, 0), 0);
    PlatformMessage m;
    ASSERT_TRUE(platformPeekMessage(&m)) << kind;
    EXPECT_EQ(m.kind, messageQuit);
    EXPECT_EQ(m.first, 0u);
  }
}

TEST_F(WindowProcedureTest, DrawModelActions) {
  // Mode 22 is drawn once, under its progress text; every step clears the band.
  const int band = screen.viewWidth * 30;
  std::vector<uint32_t> grey(band, 0x808080);
  button(buttonDrawModel).currentOption = 21;
  fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0x00ABCDEF);
  fillWords(statusBuffer, 500 * 30, 0);
  platformShowImage(grey.data(), screen.viewWidth, 0, 0, screen.viewWidth, 30);
  lastRenderSeconds = -1.0;
  // The progress line is drawn only once the work outlasts its first redraw,
  // so the stage is read from the progress reports, whatever the timing.
  static std::vector<std::string> stages;
  stages.clear();
  setProgressReporter([](const char* text, int) { stages.emplace_back(text); });
  key(keySpace);
  setProgressReporter(nullptr);
  EXPECT_EQ(renderMode(), 22);
  EXPECT_GT(lastRenderSeconds, 0.0);  // the one picture's time, which `perf` reports in this mode
  EXPECT_NE(std::find(stages.begin(), stages.end(), "Calculating ray casted shadows .."), stages.end());
  EXPECT_NE(screen.frameBuffer[(screen.viewHeight / 2) * screen.viewWidth + 3], 0x00ABCDEFu);  // the frame was rendered
  const uint32_t* client = platformClientPixels();
  const int cw = platformClientWidth();
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < screen.viewWidth; x += 7) ASSERT_EQ(client[y * cw + x], 0u) << x << "," << y;
  // Leaving mode 22 renders nothing here; mode 1 rebuilds the shade map.
  fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0x00ABCDEF);
  key(keySpace);
  EXPECT_EQ(renderMode(), 0);
  EXPECT_EQ(screen.frameBuffer[3], 0x00ABCDEFu);
  buildShadeMap();
  std::vector<uint32_t> shades(screen.shadeMap, screen.shadeMap + 512 * 512);
  fillWords(screen.shadeMap, 512 * 512, 0x5A5A5A);
  key(keySpace);
  EXPECT_EQ(renderMode(), 1);
  EXPECT_TRUE(std::equal(shades.begin(), shades.end(), screen.shadeMap));
}

TEST_F(WindowProcedureTest, MergeAndReplaceKeys) {
  // Expected sizes are read from the sample files themselves, so the samples can be replaced
  // without editing numbers here.
  const Mesh3dsCounts sphere = countsOf(sample("sphere.3ds")), torus = countsOf(sample("torus.3ds"));
  ASSERT_TRUE(sphere.accepted && torus.accepted);
  const int32_t startVertices = meshStore.vertexCount, startFaces = meshStore.faceCount;

  // M and cancel: nothing added, merged counts 0, analyses switched off.
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 5;
  button(buttonSearchChunks).currentOption = 1;
  button(buttonMarkCollided).currentOption = 1;
  platformQueueChooserAnswer("");
  key('M');
  EXPECT_EQ(meshStore.vertexCount, startVertices);
  EXPECT_EQ(meshStore.faceCount, startFaces);
  EXPECT_EQ(meshStore.mergedVertexCount, 0);
  EXPECT_EQ(meshStore.mergedFaceCount, 0);
  EXPECT_EQ(buttonOption(buttonSearchChunks), 0);
  EXPECT_EQ(buttonOption(buttonMarkCollided), 0);

  // N replaces the mesh by the file's.
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 5;
  // The answer has to be queued before the key, because the file chooser is asked while the key
  // message is being handled.
  platformQueueChooserAnswer(sample("sphere.3ds").c_str());
  key('N');
  EXPECT_EQ(meshStore.vertexCount, sphere.vertices);
  EXPECT_EQ(meshStore.faceCount, sphere.faces);
  EXPECT_EQ(meshStore.mergedVertexCount, 0);
  EXPECT_GT(meshStore.edgeCount, 0);

  // M adds the file's mesh and records what it added.
  const int32_t edgesBefore = meshStore.edgeCount;
  button(buttonSearchChunks).currentOption = 1;
  platformQueueChooserAnswer(sample("torus.3ds").c_str());
  key('M');
  // The counts are exact sums: merging appends the torus and does not join vertices that coincide
  // with the sphere's.
  EXPECT_EQ(meshStore.vertexCount, sphere.vertices + torus.vertices);
  EXPECT_EQ(meshStore.faceCount, sphere.faces + torus.faces);
  EXPECT_EQ(meshStore.mergedVertexCount, torus.vertices);
  EXPECT_EQ(meshStore.mergedFaceCount, torus.faces);
  EXPECT_GT(meshStore.edgeCount, edgesBefore);  // the edge table was rebuilt
  EXPECT_EQ(buttonOption(buttonSearchChunks), 0);
  EXPECT_EQ(buttonPanel.activeCommand, 0);
}

TEST_F(WindowProcedureTest, UnreadableFilesForMAndNLeaveTheMeshAlone) {
  const std::string dir = makeTempDir("wndproc");
  const std::string random = dir + "/random.3ds", empty = dir + "/empty.3ds";
  std::string noise;
  // A fixed formula instead of a random source, so every run sees the same bytes: 13, then 7932 &
  // 255 = 252, and so on. The product stays far below the int limit at 5000 steps.
  for (int i = 0; i < 5000; ++i) noise += (char)((i * 7919 + 13) & 0xFF);
  writeFileBytes(random, noise);
  writeFileBytes(empty, "");
  // Five kinds of bad input: noise, a file of no bytes, a path that does not exist, a directory
  // and a plain text file.
  const std::string paths[] = {random, empty, dir + "/missing.3ds", dir, std::string(sourceDir) + "/CMakeLists.txt"};
  for (const std::string& path : paths) {
    for (uint32_t k : {(uint32_t)'M', (uint32_t)'N'}) {
      // Taken anew for each path and key. Small position shifts from earlier rounds are then part
      // of the baseline and do not add up against the tolerance.
      const Snapshot before = Snapshot::take();
      platformQueueChooserAnswer(path.c_str());
      key(k);
      Snapshot after = Snapshot::take();
      EXPECT_EQ(after.vertices, before.vertices) << path << " " << (char)k;
      EXPECT_EQ(after.faces, before.faces) << path;
      EXPECT_EQ(after.edges, before.edges) << path;
      // prepareMesh runs after a failed load too and fits the mesh again, which
      // may move a position by a rounding step.
      ASSERT_EQ(after.positions.size(), before.positions.size());
      for (size_t i = 0; i < after.positions.size(); ++i)
        ASSERT_NEAR(after.positions[i], before.positions[i], 1e-3f) << path << " " << i;
      EXPECT_EQ(meshStore.mergedVertexCount, 0) << path;
      EXPECT_EQ(meshStore.mergedFaceCount, 0) << path;
    }
  }
}

TEST_F(WindowProcedureTest, SaveObjectWritesBothFilesAndKeepsTheCounts) {
  renderFrame(meshStore, currentRenderSettings());  // the writers take the mesh as last drawn
  const int32_t vertices = meshStore.vertexCount, faces = meshStore.faceCount, edges = meshStore.edgeCount;
  std::string saved;
  {
    // The save uses names relative to the working directory, so the test moves to a temporary one.
    // Both files must be read inside this block, since the directory lasts no longer than the
    // object; the bytes are kept outside for the scan below.
    TemporaryWorkingDirectory dir;
    ASSERT_TRUE(dir.enter("save"));
    key(keyF1 + 7);  // F8
    EXPECT_GT(readFileBytes(dir.path() + "/object.asc").size(), 100u);
    saved = readFileBytes(dir.path() + "/object.3ds");
  }
  EXPECT_EQ(meshStore.vertexCount, vertices);
  EXPECT_EQ(meshStore.faceCount, faces);
  EXPECT_EQ(meshStore.edgeCount, edges);
  std::vector<uint8_t> data(saved.begin(), saved.end());
  data.resize(data.size() + 16);
  // Scanning the saved bytes closes the round trip: the file must be accepted and hold as many
  // vertices and faces as the mesh it came from.
  const Mesh3dsCounts back = scan3dsCounts(data.data(), saved.size());
  EXPECT_TRUE(back.accepted);
  EXPECT_EQ(back.vertices, vertices);
  EXPECT_EQ(back.faces, faces);
}

TEST_F(WindowProcedureTest, RandomShadowLightOnEveryActivation) {
  for (int round = 0; round < 300; ++round) {  // the hidden option wraps after 255
    // The expected light is predicted by running the same generator ahead of the action. The seed
    // is saved here and put back before the key press, so the action draws the same numbers.
    const uint16_t seed = randomSeed;
    const float z = sceneLights.positions[0][2];
    float expected[4] = {0, 0, viewTransform.lightDirection[2], viewTransform.lightDirection[3]};
    // The order of draws matters: x, y, then the two direction components. Declarators in one
    // declaration are evaluated left to right, so px is drawn before py.
    const int16_t px = nextRandom(-1000, 1000), py = nextRandom(-1000, 1000);
    expected[0] = (float)nextRandom(0, 255) / 255.0f;
    expected[1] = (float)nextRandom(0, 255) / 255.0f;
    normalizeVec4(expected);
    randomSeed = seed;
    key('U');
    ASSERT_EQ(sceneLights.positions[0][0], (float)px);
    ASSERT_EQ(sceneLights.positions[0][1], (float)py);
    ASSERT_EQ(sceneLights.positions[0][2], z);
    for (int c = 0; c < 4; ++c) ASSERT_EQ(viewTransform.lightDirection[c], expected[c]) << round;
    // Checks the length over the first three components only; the fourth is carried along but is
    // not part of it.
    ASSERT_NEAR(std::sqrt(expected[0] * expected[0] + expected[1] * expected[1] + expected[2] * expected[2]), 1.0f,
                1e-3f);
  }
}

TEST_F(WindowProcedureTest, CustomRotationFollowsTheDrag) {
  // rotary "cust" chosen by the user: every drag starts again from angle 0
  // (the orbit of other options is in navigation_test.cpp).
  button(buttonRotary).currentOption = 3;
  mouse(messageLeftDown, 300, 300);
  EXPECT_EQ(editing.windowDrags.rotateDragAnchor[0], 300);
  mouse(messageMouseMove, 340, 292);
  EXPECT_EQ(editing.windowDrags.rotateDragVector[0], 10);
  EXPECT_EQ(editing.windowDrags.rotateDragVector[1], (int16_t)0x3FFE);  // -8 as 16 bits, shifted right by 2
  // Offsets are measured from the press at (300, 300), not from the previous move: 3 >> 2 is 0 and
  // 1001 >> 2 is 250.
  mouse(messageMouseMove, 303, 1301);
  EXPECT_EQ(editing.windowDrags.rotateDragVector[0], 0);
  EXPECT_EQ(editing.windowDrags.rotateDragVector[1], 250);
  // 39 >> 2 is 9. The -3 is 0xFFFD as 16 bits and 0x3FFF after the shift, whose low 8 bits are the
  // 255 expected for angleY.
  mouse(messageMouseMove, 339, 297);
  drawFrame();  // the frame loop's custom rotation takes the low 8 bits
  EXPECT_EQ(viewTransform.angleX, 9);
  EXPECT_EQ(viewTransform.angleY, 255);
  // The release ends the drag: later moves leave the angles alone.
  mouse(messageLeftUp, 339, 297);
  // An anchor of 0 means that no rotation is in progress.
  EXPECT_EQ(editing.windowDrags.rotateDragAnchor[0], 0);
  mouse(messageMouseMove, 500, 500);
  EXPECT_EQ(editing.windowDrags.rotateDragVector[0], 9);
  drawFrame();
  EXPECT_EQ(viewTransform.angleX, 9);
  EXPECT_EQ(viewTransform.angleY, 255);
}

TEST_F(WindowProcedureTest, PipeEditorTurnsTheViewWithTheRightButton) {
  button(buttonLongPipe).currentOption = 1;  // "edit"
  mouse(messageLeftDown, 300, 300);          // the left button starts no rotation
  EXPECT_EQ(editing.windowDrags.rotateDragAnchor[0], 0);
  mouse(messageLeftUp, 300, 300);
  mouse(messageRightDown, 400, 200);
  EXPECT_EQ(editing.windowDrags.rotateDragAnchor[0], 400);
  EXPECT_TRUE(editing.windowDrags.rightDragActive);
  // 20 pixels right and 4 down from the press give 20 >> 2 = 5 and 4 >> 2 = 1.
  mouse(messageMouseMove, 420, 204);
  EXPECT_EQ(editing.windowDrags.rotateDragVector[0], 5);
  EXPECT_EQ(editing.windowDrags.rotateDragVector[1], 1);
  mouse(messageLeftUp, 420, 204);  // a left release does not end it here
  EXPECT_EQ(editing.windowDrags.rotateDragAnchor[0], 400);
  mouse(messageRightUp, 420, 204);
  EXPECT_EQ(editing.windowDrags.rotateDragAnchor[0], 0);
  EXPECT_FALSE(editing.windowDrags.rightDragActive);
  // Were the drag still on, 80 pixels from the anchor would give 20; the vector must keep its 5.
  mouse(messageMouseMove, 480, 204);
  EXPECT_EQ(editing.windowDrags.rotateDragVector[0], 5);
}

TEST_F(WindowProcedureTest, RightDragAndElementDragPoints) {
  mouse(messageRightDown, 100, 120);
  EXPECT_TRUE(editing.windowDrags.rightDragActive);
  EXPECT_EQ(editing.windowDrags.rightDragLast[0], 100);
  EXPECT_EQ(editing.windowDrags.rightDragLast[1], 120);
  mouse(messageMouseMove, 90, 150);
  EXPECT_EQ(editing.windowDrags.rightDragLast[0], 90);
  EXPECT_EQ(editing.windowDrags.rightDragLast[1], 150);
  mouse(messageRightUp, 90, 150);
  EXPECT_FALSE(editing.windowDrags.rightDragActive);
  mouse(messageMouseMove, 10, 10);
  EXPECT_EQ(editing.windowDrags.rightDragLast[0], 90);

  // An element drag's current point is the viewport point, clamped.
  struct Case {
    int x, y;
    // The 30-row band above the view is taken off y, so 130 becomes 100 and 36 lands exactly on
    // the lower limit of 6. Results stay at least 6 pixels inside each edge of the view, even for
    // points far outside the window.
    int16_t cx, cy;
  } cases[] = {{101, 130, 100, 100},
               {0, 0, 6, 6},
               {-500, 20000, 6, (int16_t)(screen.viewHeight - 6)},
               {5000, 36, (int16_t)(screen.viewWidth - 6), 6}};
  // An index other than -1 marks an element drag as running; without one, moves leave the current
  // point alone.
  editing.draggedVertex = 3;
  for (const Case& c : cases) {
    mouse(messageMouseMove, c.x, c.y);
    EXPECT_EQ(editing.dragCurrentPoint[0], c.cx) << c.x;
    EXPECT_EQ(editing.dragCurrentPoint[1], c.cy) << c.y;
  }
  // Given a nonzero value so that its reset by the release can be seen.
  editing.dragStartPoint[0] = 40;
  mouse(messageLeftUp, 200, 200);
  EXPECT_EQ(editing.draggedVertex, -1);
  EXPECT_EQ(editing.draggedFace, -1);
  EXPECT_EQ(editing.draggedEdge, -1);
  EXPECT_EQ(editing.dragStartPoint[0], 0);
  EXPECT_EQ(editing.dragCurrentPoint[0], 0);
  EXPECT_EQ(editing.dragCurrentPoint[1], 0);
  mouse(messageMouseMove, 300, 300);  // no drag: the point stays
  EXPECT_EQ(editing.dragCurrentPoint[0], 0);
}

TEST_F(WindowProcedureTest, PanelScrollThroughMessages) {
  const int x = screen.viewWidth + 100;
  mouse(messageLeftDown, x, 20);
  mouse(messageMouseMove, x, 120);
  EXPECT_EQ(scrollOffset(), 100);
  // The offset follows the whole distance from the press: 120 - 20 = 100 after the first move, 220
  // - 20 = 200 after this one.
  mouse(messageMouseMove, x, 220);
  mouse(messageLeftUp, x, 220);
  EXPECT_FALSE(scrollDragActive());
  EXPECT_EQ(scrollOffset(), 200);
  // Del. chunk (panel rows 342 .. 359) is now a click away.
  click(buttonDeleteChunk);
  EXPECT_EQ(buttonOption(buttonDeleteChunk), 1);
}

TEST_F(WindowProcedureTest, RepaintShowsFrameStatisticsAndPanel) {
  fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0x00112233);
  windowProcedure(messagePaint, 0, 0);
  const uint32_t* client = platformClientPixels();
  const int cw = platformClientWidth();
  // The frame buffer starts at client row 30. Its first and last pixels are checked, which pins
  // both the position and the size of the copied picture.
  EXPECT_EQ(client[30 * cw], 0x00112233u);
  EXPECT_EQ(client[(30 + screen.viewHeight - 1) * cw + screen.viewWidth - 1], 0x00112233u);
  // The placement canvas, shown after the statistics, covers their rows from
  // screenHeight - 470 (298 here) down.
  for (int y = 0; y < 298 - 252; y += 3)
    for (int x = 0; x < 400; x += 5) ASSERT_EQ(client[(252 + y) * cw + screen.viewWidth + x], statsBuffer[y * 400 + x]);
  EXPECT_EQ(client[2 * cw + screen.viewWidth + 2], 0x00FF00u);  // the rotary button's corner
}

TEST_F(WindowProcedureTest, ReleaseAnalysisDataSwitchesOnlyTheAnalysesOff) {
  resetButtonTable();
  button(buttonSearchChunks).currentOption = 1;
  button(buttonMarkCollided).currentOption = 1;
  button(buttonInvertChunk).currentOption = 1;
  drawPanel();
  releaseAnalysisData();
  EXPECT_EQ(buttonOption(buttonSearchChunks), 0);
  EXPECT_EQ(buttonOption(buttonMarkCollided), 0);
  EXPECT_EQ(buttonOption(buttonInvertChunk), 1);
  // The panel shows the buttons off at once, as a fresh drawing does.
  const std::vector<uint32_t> shown(panelBuffer, panelBuffer + 400 * 450);
  drawPanel();
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), panelBuffer));
  // A second release with both analyses already off must change nothing.
  releaseAnalysisData();
  EXPECT_EQ(buttonOption(buttonSearchChunks), 0);
}

TEST_F(WindowProcedureTest, ImageActionsRebuildTheirImages) {
  key(keyF1 + 6);  // F7: texture "xor "
  // Texel at column 5 of row 3: 3 ^ 5 is 6, repeated in the three colour bytes as 0x060606.
  EXPECT_EQ(screen.texture[3 * 512 + 5], ((3 ^ 5) & 255) * 0x010101u);
  // The heights are copied first because the action rewrites the map in place; at least one byte
  // must then differ.
  std::vector<uint8_t> heights(screen.bumpMap, screen.bumpMap + 512 * 512);
  key(keyF1 + 5);  // F6: bumps "tex "
  EXPECT_FALSE(std::equal(heights.begin(), heights.end(), screen.bumpMap));
  // The coordinates of a single vertex serve as the sign that the mapping was recomputed.
  const uint32_t coords = meshStore.vertexTexCoords[7];
  key(keyF1 + 4);  // F5: p.xz
  EXPECT_NE(meshStore.vertexTexCoords[7], coords);
  const float weight = sceneLights.sources[0].direction[0];
  key(keyTab);  // ran. light
  EXPECT_NE(sceneLights.sources[0].direction[0], weight);
}

}  // namespace
