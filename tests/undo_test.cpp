// Undo and redo of mesh changes, driven as a user drives them: keys, clicks
// and drags through the window procedure on the headless backend, and a
// headless run of the program on a script.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mesh/analysis.h"
#include "mesh/bezier_state.h"
#include "meshops/bezier_surface.h"
#include "mesh/mesh_file.h"
#include "mesh/mesh_store.h"
#include "meshops/detect_chunks.h"
#include "meshops/edge_list.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "render/advanced/normal_overlays.h"
#include "render/frame_driver.h"
#include "render/generated_images.h"
#include "render/render_settings.h"
#include "render/transform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/long_pipe.h"
#include "shell/mesh_rollback.h"
#include "shell/panel.h"
#include "render/pick_buffer.h"
#include "render/screen.h"
#include "render/draw_text.h"
#include "shell/panel_images.h"
#include "shell/settings.h"
#include "shell/result_line.h"
#include "shell/undo.h"
#include "shell/window_procedure.h"
#include "tests/test_support.h"

namespace {


// What a step restores, compared byte for byte.
struct MeshState {
  // The three strings hold raw array bytes, so floats compare by bit pattern: a restored 0.0 where
  // the mesh had -0.0 counts as a difference. They are copies, so a state taken earlier stays
  // valid while the store changes.
  std::string positions, faces, controlPoints;
  int32_t vertices, faceTotal, mergedVertices, mergedFaces;
  int currentObject, bezierOption;

  static MeshState take() {
    MeshState s;
    s.positions.assign(reinterpret_cast<const char*>(meshStore.vertexPositions), sizeof(Vec3) * (size_t)meshStore.vertexCount);
    s.faces.assign(reinterpret_cast<const char*>(meshStore.faceVertices), sizeof(Face) * (size_t)meshStore.faceCount);
    // With no control points allocated the string stays empty, so a state with a control net and
    // one without it compare unequal as soon as the net has a point.
    if (bezier.bezierControlPoints)
      s.controlPoints.assign(reinterpret_cast<const char*>(bezier.bezierControlPoints),
                             sizeof(Vec3) * (size_t)bezier.bezierControlPointCount);
    s.vertices = meshStore.vertexCount;
    s.faceTotal = meshStore.faceCount;
    s.mergedVertices = meshStore.mergedVertexCount;
    s.mergedFaces = meshStore.mergedFaceCount;
    // These two options belong to the state because some changes are themselves a step of these
    // buttons; an undo that put back the mesh but left the panel behind would fail the comparison.
    s.currentObject = buttonOption(buttonCurrentObject);
    s.bezierOption = buttonOption(buttonBezierSurface);
    return s;
  }
  bool operator==(const MeshState&) const = default;
};

// Gives text for failure messages. It prints counts and options but no coordinates, so two states
// that differ just in vertex positions give the same text on both sides of the message.
std::string describe(const MeshState& s) {
  return "vertices=" + std::to_string(s.vertices) + " faces=" + std::to_string(s.faceTotal) +
         " merged=" + std::to_string(s.mergedVertices) + "/" + std::to_string(s.mergedFaces) +
         " object=" + std::to_string(s.currentObject) + " bezier=" + std::to_string(s.bezierOption);
}

// Fixture that gives every case the same mesh, view and panel, and sends input through
// windowProcedure. The snapshot limit and the injected allocation failure are global, so both are
// put back after each case.
class UndoTest : public HeadlessShellTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startHeadlessShell("undo"));
    setUndoMemoryLimit((size_t)1 << 30);
    ASSERT_TRUE(freshMesh());
  }
  void TearDown() override {
    clearUndoHistory();
    // Zero turns the injected failure off. A case that stops at a failed ASSERT between arming and
    // disarming it would otherwise make an allocation of a later case fail.
    pageAllocFailAfter(0);
    setUndoMemoryLimit((size_t)1 << 30);
    releaseAnalysisData();
    HeadlessShellTest::TearDown();
  }

  // The start state of every case: sphere.3ds as the start-up file, panel
  // at its start options, one frame drawn, no history.
  static bool freshMesh() {
    // The metrics come first because the zoom set below is half of the view height they produce.
    setScreenMetrics(1366, 768);  // the target area too
    releaseAnalysisData();
    resetButtonTable();
    resetEditingState();
    viewTransform.angleX = viewTransform.angleY = viewTransform.angleZ = 0;
    viewTransform.zoom = (float)(screen.viewHeight / 2);
    meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
    // The answer has to be queued before the chooser is called, since the chooser takes it instead
    // of asking a user. The mesh is then built from the file data just read, and the || skips the
    // build when the read fails.
    platformQueueChooserAnswer(sample("sphere.3ds").c_str());
    if (chooseStartupMeshFile() != startupMeshFileRead || !buildMeshFromFileData(meshStore)) return false;
    prepareMesh(meshStore, false, texProjectionSetting());
    generateTexture(buttonOption(buttonTexture), buttonOption(buttonBumps));  // the stripes move the vertices of "do displ."
    drawPanel();
    drawFrame();
    clearUndoHistory();
    return true;
  }

  static void key(uint32_t code) { windowProcedure(messageKeyDown, code, 0); }
  static void undoKey() { key('Z' | keyModCtrl); }
  static void redoKey() { key('Y' | keyModCtrl); }
  static void activate(uint16_t id) { windowProcedure(messageScriptButton, id, 0); }
  // Activation that lands on option n.
  static void activateTo(uint16_t id, int n) {
    // An activation moves the option on by one and wraps at the end, so the option before n is
    // stored first. With four options, n = 2 stores 1 and n = 0 stores (0 + 3) % 4 = 3; adding the
    // count keeps the value from going below zero.
    button(id).currentOption = (uint8_t)((n + button(id).optionCount - 1) % button(id).optionCount);
    activate(id);
  }
  static void mouse(uint32_t kind, int x, int y) { windowProcedure(kind, 0, packPoint(x, y)); }
  // Window y is 30 more than viewport y, so viewport point (300, 200) is sent as (300, 230). Press
  // and release share one point, which makes this a click without a drag.
  static void clickViewport(int x, int y) {  // viewport point (x, y)
    mouse(messageLeftDown, x, y + 30);
    mouse(messageLeftUp, x, y + 30);
  }
  // Projects the mesh and draws the overlays without a whole frame. The frame buffer is blanked
  // first, so a handle-coloured pixel found afterwards was drawn by this call; the pick buffer is
  // not cleared here.
  static void showControlNet() {
    buildRotationMatrix(viewTransform.angleX, viewTransform.angleY, viewTransform.angleZ, viewTransform.rotationMatrix);
    const StageFrame frame;
    transformPositions(frame.input, 0);
    fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0);
    drawNormalAndControlNetOverlays(frame.input);
  }
};

// One row of the table below. What setUp does is not part of the tested step: the history is
// cleared after it, and change must then leave exactly one step.
struct ChangeCase {
  const char* name;
  std::function<void()> setUp;   // before the state that the undo must give back
  std::function<void()> change;  // the user's change
};

TEST_F(UndoTest, EveryKindOfChangeIsUndoneAndRedoneExactly) {
  auto chunkSetUp = [](uint16_t tool, int option) {
    // The chunk search has to run first, because it supplies the chunk ids that the marker is read
    // from. The tool's option is then stored directly instead of being activated, so choosing the
    // tool does not run it.
    activateTo(buttonSearchChunks, 1);
    ASSERT_GT(analysis.chunkCount, 0);
    button(tool).currentOption = (uint8_t)option;
    clearPickBuffer();
    // The index is row 200, column 300, the same pixel that clickViewport(300, 200) hits. With the
    // rest of the buffer cleared, the click finds this chunk whatever the view shows.
    screen.pickBuffer[200 * screen.viewWidth + 300] = analysis.faceChunkIds[0];  // the marker of face 0's chunk
  };
  const ChangeCase cases[] = {
      {"Rm red ver", [] { button(buttonSetWeldTolerance).currentOption = 6; }, [] { key('Q'); }},
      {"do triang.", [] {}, [] { key('T'); }},
      {"do displ.", [] {}, [] { key('D'); }},
      {"Rm unu ver",
       [] {
         // The mesh is copied out and put back with one vertex appended. Appending leaves the
         // existing indices as they were, so the faces stay valid and the new vertex is the one to
         // be removed.
         std::vector<Vec3> p(meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount);
         std::vector<Face> f(meshStore.faceVertices, meshStore.faceVertices + meshStore.faceCount);
         p.push_back({5, 5, 5});  // used by no face
         installTestMesh(p, f);
         prepareMesh(meshStore, false, texProjectionSetting());
       },
       [] { key('H'); }},
      {"Del. chunk calc",
       [] {
         // Face 3 now names one vertex three times and face 9 names one twice, so both have no
         // area. The derived data is prepared again because the faces were changed behind its
         // back.
         meshStore.faceVertices[3] = {0, 0, 0};
         meshStore.faceVertices[9] = {1, 1, 2};
         prepareMesh(meshStore, false, texProjectionSetting());
         button(buttonDeleteChunk).currentOption = 1;
       },
       [] { activate(buttonDeleteChunk); }},
      {"Rm ins fac",
       [] {
         // A small sphere inside the big one: never seen from outside.
         std::vector<Vec3> p;
         std::vector<Face> f;
         makeSphere(300, &p, &f);
         // The sizes are taken before the loops because both vectors grow inside them; testing
         // against size() would never end.
         const int32_t n = (int32_t)p.size(), m = (int32_t)f.size();
         for (int32_t i = 0; i < n; ++i) p.push_back({p[i].x * 0.3f, p[i].y * 0.3f, p[i].z * 0.3f});
         // The small copy of vertex i sits at i + n, so each copied face has n added to its three
         // indices and refers to the inner sphere alone.
         for (int32_t i = 0; i < m; ++i) f.push_back({f[i].a + n, f[i].b + n, f[i].c + n});
         installTestMesh(p, f);
         prepareMesh(meshStore, false, texProjectionSetting());
       },
       [] { activate(buttonRemoveInside); }},
      {"Crop front", [] {}, [] { activate(buttonCropFront); }},
      {"Clip faces",
       [] {
         // The target area is the left half of the viewport at full height, so its right edge runs
         // down the middle of the view.
         screen.targetCornerA[0] = 0.0f;
         screen.targetCornerA[1] = 0.0f;
         screen.targetCornerB[0] = (float)(screen.viewWidth / 2);
         screen.targetCornerB[1] = (float)screen.viewHeight;
       },
       [] { activate(buttonClipFaces); }},
      {"cur object", [] {}, [] { activate(buttonCurrentObject); }},  // "hrt "
      {"bezier sr.", [] {}, [] { activate(buttonBezierSurface); }},  // "pot "
      {"bezier sr. off",
       [] {
         activateTo(buttonBezierSurface, 3);
         activateTo(buttonCurrentObject, 2);
       },
       [] { activate(buttonBezierSurface); }},
      {"Long pipe calc",
       [] {
         activateTo(buttonLongPipe, 1);
         drawFrame();  // the editor frame samples the curve
       },
       [] { activate(buttonLongPipe); }},
      {"Long pipe off",
       [] {
         activateTo(buttonCurrentObject, 2);
         button(buttonLongPipe).currentOption = 2;
       },
       [] { activate(buttonLongPipe); }},
      {"M", [] {}, [] {
         platformQueueChooserAnswer(sample("torus.3ds").c_str());
         key('M');
       }},
      {"N", [] { activateTo(buttonCurrentObject, 1); }, [] {
         platformQueueChooserAnswer(sample("torus.3ds").c_str());
         key('N');
       }},
      {"chunk deletion click", [&] { chunkSetUp(buttonDeleteChunk, 1); }, [] { clickViewport(300, 200); }},
      {"chunk inversion click", [&] { chunkSetUp(buttonInvertChunk, 1); }, [] { clickViewport(300, 200); }},
      {"vertex drag",
       [] {
         // The frame drawn with vertex editing on fills the view positions and the pick buffer
         // that the change searches for a vertex to grab.
         button(buttonEditMesh).currentOption = 1;  // "vert"
         drawFrame();
       },
       [] {
         // Looks for the first vertex whose own number is in the pick buffer at its rounded
         // position. The range checks come before the buffer access and keep the index inside it.
         // The wide right margin leaves room for the drag: x is at most viewWidth - 81, so x + 41
         // ends at viewWidth - 40 or less.
         int x = -1, y = -1;
         for (int32_t v = 0; v < meshStore.vertexCount && x < 0; ++v) {
           const int vx = (int)lrintf(meshStore.viewVertexPositions[v].x), vy = (int)lrintf(meshStore.viewVertexPositions[v].y);
           if (vx > 10 && vx < screen.viewWidth - 80 && vy > 10 && vy < screen.viewHeight - 10 &&
               screen.pickBuffer[(size_t)vy * screen.viewWidth + vx] == v && meshStore.viewVertexPositions[v].z < 0)
             x = vx, y = vy;
         }
         // A failed ASSERT here leaves just this lambda, not the test. The loop below still stops,
         // because the mesh is then unchanged.
         ASSERT_GE(x, 0);
         // The press lands one pixel beside the vertex and the pointer then travels 40 pixels. A
         // frame is drawn while the button is still down, before the release ends the drag.
         mouse(messageLeftDown, x + 1, y + 30);
         mouse(messageMouseMove, x + 41, y + 30);
         drawFrame();
         mouse(messageLeftUp, x + 41, y + 30);
       }},
      {"control-point drag",
       [] {
         activateTo(buttonBezierSurface, 1);
         button(buttonBezierEdit).currentOption = 0;  // "on"
         showControlNet();
       },
       [] {
         // A pick buffer number alone is not enough here, since the vertex case above finds vertex
         // numbers in the same buffer. The yellow pixel shows that number i belongs to a
         // control-point handle that is visible.
         int x = -1, y = -1;
         for (int32_t i = 0; i < bezier.bezierControlPointCount && x < 0; ++i) {
           const int px = (int)lrintf(bezier.bezierScreenPoints[i].x), py = (int)lrintf(bezier.bezierScreenPoints[i].y);
           if (px > 20 && px < screen.viewWidth - 40 && py > 20 && py < screen.viewHeight - 20 &&
               screen.pickBuffer[(size_t)py * screen.viewWidth + px] == i && screen.frameBuffer[(size_t)py * screen.viewWidth + px] == handleYellow)
             x = px, y = py;
         }
         ASSERT_GE(x, 0);
         mouse(messageLeftDown, x, y + 30);
         // Checks that the press took hold of the handle. The two moves that follow belong to one
         // drag, so the loop below still expects a single undo step.
         ASSERT_TRUE(editing.controlPointDragActive);
         mouse(messageMouseMove, x + 10, y + 30);
         mouse(messageMouseMove, x + 20, y + 30);
         showControlNet();
         mouse(messageLeftUp, x + 20, y + 30);
       }},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh mesh, so no row depends on what an earlier one left behind.
    ASSERT_TRUE(freshMesh());
    c.setUp();
    // Activations in setUp may have recorded steps of their own. Clearing them here makes the
    // count of one below belong to the change alone.
    clearUndoHistory();
    const MeshState before = MeshState::take();
    c.change();
    const MeshState after = MeshState::take();
    ASSERT_FALSE(after == before) << "the change changed nothing";
    ASSERT_EQ(undoStepCount(), 1);

    // Both options are switched on by hand so that the checks for 0 after the undo can fail; had
    // they been off already, the checks would prove nothing.
    button(buttonSearchChunks).currentOption = 1;
    button(buttonMarkCollided).currentOption = 1;
    undoKey();
    EXPECT_TRUE(MeshState::take() == before) << describe(MeshState::take()) << " / " << describe(before);
    EXPECT_EQ(buttonOption(buttonSearchChunks), 0);  // the analyses describe the old mesh
    EXPECT_EQ(buttonOption(buttonMarkCollided), 0);
    // The stored edge count is held against a count built anew from the restored faces, which
    // exposes an edge table left over from the changed mesh.
    EXPECT_EQ(meshStore.edgeCount, buildEdgeList(meshStore));
    EXPECT_EQ(redoStepCount(), 1);

    redoKey();
    EXPECT_TRUE(MeshState::take() == after) << describe(MeshState::take()) << " / " << describe(after);
    // Goes back once more so that the second redo key has a step to work on. The pair of counts at
    // the end shows that the step moved between the two lists without being doubled or lost.
    undoKey();
    key('Z' | keyModCtrl | keyModShift);  // the other redo key
    EXPECT_TRUE(MeshState::take() == after);
    EXPECT_EQ(undoStepCount(), 1);
    EXPECT_EQ(redoStepCount(), 0);
  }
}

TEST_F(UndoTest, UndoAfterAChainGoesBackThroughEveryStateAndRedoForward) {
  // states[i] is the mesh after i changes, with states[0] the start. After five changes the first
  // undo must give states[4] and the fifth states[0]; the redo loop climbs back to states[5].
  std::vector<MeshState> states = {MeshState::take()};
  button(buttonSetWeldTolerance).currentOption = 6;
  for (uint32_t k : {'Q', 'T', 'D', 'T', 'D'}) {
    key(k);
    states.push_back(MeshState::take());
  }
  ASSERT_EQ(undoStepCount(), 5);
  for (int i = 4; i >= 0; --i) {
    undoKey();
    ASSERT_TRUE(MeshState::take() == states[i]) << i;
  }
  undoKey();  // nothing left: the mesh stays
  EXPECT_TRUE(MeshState::take() == states[0]);
  for (int i = 1; i <= 5; ++i) {
    redoKey();
    ASSERT_TRUE(MeshState::take() == states[i]) << i;
  }
  redoKey();
  EXPECT_TRUE(MeshState::take() == states[5]);
}

TEST_F(UndoTest, ANewChangeClearsTheRedoStepsAndACancelledOneKeepsThem) {
  key('T');
  const MeshState refined = MeshState::take();
  undoKey();
  ASSERT_EQ(redoStepCount(), 1);

  // M then cancel changes nothing and records nothing.
  platformQueueChooserAnswer("");
  key('M');
  EXPECT_EQ(undoStepCount(), 0);
  EXPECT_EQ(redoStepCount(), 1);
  // A triangulation that cannot get its arrays shows "Memory fail." and
  // leaves no step either.
  for (int failing : {3, 4}) {  // past the undo snapshot's two arrays
    // The number says which allocation fails. The first two belong to the undo snapshot, and
    // losing one of those lets a change go on without a step; 3 and 4 strike the triangulation
    // itself, which must then leave the mesh alone.
    const MeshState before = MeshState::take();
    testing::internal::CaptureStderr();
    pageAllocFailAfter(failing);
    key('T');
    pageAllocFailAfter(0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Memory fail."), std::string::npos);
    EXPECT_TRUE(MeshState::take() == before);
    EXPECT_EQ(undoStepCount(), 0) << failing;
    EXPECT_EQ(redoStepCount(), 1) << failing;
  }
  // The count alone would not show that the kept redo step is still intact, so it is carried out
  // and compared. The undo after it makes a redo step available again for the next change to
  // clear.
  redoKey();
  ASSERT_TRUE(MeshState::take() == refined);
  undoKey();

  // A real change: the redo of the triangulation is refused from now on.
  key('D');
  const MeshState displaced = MeshState::take();
  EXPECT_EQ(redoStepCount(), 0);
  redoKey();
  key('Y' | keyModCtrl | keyModShift);
  EXPECT_TRUE(MeshState::take() == displaced);
  EXPECT_EQ(undoStepCount(), 1);
}

TEST_F(UndoTest, TheKeysNeedCtrlAndLeaveThePanelAlone) {
  key('D');
  const MeshState displaced = MeshState::take();
  const std::vector<uint8_t> options = buttonOptions();
  // The casts give the list one element type, which the loop needs to deduce it from the braces.
  for (uint32_t k : {(uint32_t)'Z', (uint32_t)'Y', 'Z' | keyModShift, 'Y' | keyModShift}) {
    key(k);
    EXPECT_TRUE(MeshState::take() == displaced) << k;
    EXPECT_EQ(undoStepCount(), 1);
  }
  for (int i = 0; i < buttonCount; ++i) EXPECT_EQ(buttonPanel.table[i].currentOption, options[i]) << i;
  EXPECT_EQ(buttonPanel.activeCommand, 0);
  // While a drag is under way the keys do nothing.
  editing.draggedVertex = 1;
  undoKey();
  EXPECT_TRUE(MeshState::take() == displaced);
  // Minus one means that no vertex is being dragged. Left at 1, it would make the undo and redo
  // keys below do nothing.
  editing.draggedVertex = -1;
  // The result line says what was undone, and when there is nothing to do.
  undoKey();
  EXPECT_EQ(resultLine(), "Undo: do displ.");
  undoKey();
  EXPECT_EQ(resultLine(), "Nothing to undo");
  redoKey();
  EXPECT_EQ(resultLine(), "Redo: do displ.");
  redoKey();
  EXPECT_EQ(resultLine(), "Nothing to redo");
}

TEST_F(UndoTest, AtMost32StepsTheOldestDroppedFirst) {
  std::vector<MeshState> states = {MeshState::take()};
  for (int i = 0; i < 40; ++i) {
    key('D');
    states.push_back(MeshState::take());
  }
  EXPECT_EQ(undoStepCount(), undoStepLimit);
  for (int i = 0; i < undoStepLimit; ++i) undoKey();
  // With a limit of 32, forty changes drop the 8 oldest steps, so undoing all that is left ends at
  // states[8] and not at the start. One more undo stays there.
  EXPECT_TRUE(MeshState::take() == states[40 - undoStepLimit]);
  undoKey();
  EXPECT_TRUE(MeshState::take() == states[40 - undoStepLimit]);
  EXPECT_EQ(redoStepCount(), undoStepLimit);
  // A new change after undoing everything: one step, no redo.
  key('D');
  EXPECT_EQ(undoStepCount(), 1);
  EXPECT_EQ(redoStepCount(), 0);
}

TEST_F(UndoTest, SnapshotMemoryStaysWithinItsBound) {
  // The size of one snapshot, positions plus faces. A limit of three and a half copies holds three
  // steps; a fourth would pass it, so the oldest goes.
  const size_t one = vertexPositionsBytes(meshStore.vertexCount) + faceVerticesBytes(meshStore.faceCount);
  setUndoMemoryLimit(3 * one + one / 2);
  std::vector<MeshState> states = {MeshState::take()};
  for (int i = 0; i < 6; ++i) {
    key('D');
    states.push_back(MeshState::take());
    EXPECT_LE(undoSnapshotBytes(), undoMemoryLimit());
  }
  EXPECT_EQ(undoStepCount(), 3);
  for (int i = 0; i < 3; ++i) {
    undoKey();
    // The bound is checked while undoing too, because an undone step remains available for redo.
    EXPECT_LE(undoSnapshotBytes(), undoMemoryLimit());
  }
  // Six changes with three steps kept: three undos lead from states[6] back to states[3], and the
  // three redos below return to states[6].
  EXPECT_TRUE(MeshState::take() == states[3]);
  for (int i = 0; i < 3; ++i) redoKey();
  EXPECT_TRUE(MeshState::take() == states[6]);

  // A snapshot beyond the bound cannot be had: "Memory fail.", and the change
  // goes on without a step; so it does when the page memory runs out.
  clearUndoHistory();
  struct Failure {
    // The first row has working allocation but a limit one byte short of a snapshot. The other two
    // have ample room and fail the first or the second array.
    size_t limit;
    int failAfter;
  } failures[] = {{one - 1, 0}, {(size_t)1 << 30, 1}, {(size_t)1 << 30, 2}};
  for (const Failure& f : failures) {
    setUndoMemoryLimit(f.limit);
    const MeshState before = MeshState::take();
    testing::internal::CaptureStderr();
    pageAllocFailAfter(f.failAfter);
    key('D');
    pageAllocFailAfter(0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("message: Memory fail."), std::string::npos);
    EXPECT_FALSE(MeshState::take() == before);
    EXPECT_EQ(undoStepCount(), 0);
    // When the second array fails the first has already been obtained, so this also shows that
    // half a snapshot is not left in the total.
    EXPECT_EQ(undoSnapshotBytes(), 0u);
  }

  // An undo whose derived arrays cannot be had keeps the mesh and the step.
  setUndoMemoryLimit((size_t)1 << 30);
  const MeshState before = MeshState::take();
  key('T');
  const MeshState refined = MeshState::take();
  // Edges and normals are not part of MeshState, so they are copied here to show that the failed
  // undo leaves them matching the refined mesh as well.
  const std::vector<Edge> edges(meshStore.edgeList, meshStore.edgeList + meshStore.edgeCount);
  const std::vector<Vec3> normals(meshStore.vertexNormals, meshStore.vertexNormals + meshStore.vertexCount);
  testing::internal::CaptureStderr();
  pageAllocFailAfter(1);
  undoKey();
  pageAllocFailAfter(0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("message: Memory fail."), std::string::npos);
  EXPECT_TRUE(MeshState::take() == refined);
  // The counts must agree before the memcmp, which reads edges.size() entries from the store.
  ASSERT_EQ(meshStore.edgeCount, (int32_t)edges.size());
  EXPECT_EQ(std::memcmp(meshStore.edgeList, edges.data(), edges.size() * sizeof(Edge)), 0);  // rebuilt for it
  EXPECT_EQ(std::memcmp(meshStore.vertexNormals, normals.data(), normals.size() * sizeof(Vec3)), 0);
  EXPECT_EQ(undoStepCount(), 1);
  // With memory available again the same step works, so the failed attempt neither used it up nor
  // damaged it.
  undoKey();
  EXPECT_TRUE(MeshState::take() == before);
}

// A change keeps one copy of the mesh: the undo step's serves the rollback
// too, and a change without a step makes the same copy itself. Either way a
// failed change puts back the mesh and its edge table exactly, also when the
// step went part-way through the change (an operation that changed nothing).
TEST_F(UndoTest, AChangeCopiesTheMeshOnceAndAFailedOnePutsItBack) {
  struct Case {
    const char* name;
    const char* label;  // nullptr: the change records no step
    bool dropStepMidway;
  } cases[] = {{"with a step", "Rm red ver", false},
               {"step dropped part-way", "Rm red ver", true},
               {"without a step", nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearUndoHistory();
    const MeshState before = MeshState::take();
    const std::vector<Edge> edges(meshStore.edgeList, meshStore.edgeList + meshStore.edgeCount);
    // What one copy takes from the page allocator: positions, faces and the edge table, plus 16
    // bytes. The test asks for exactly this growth, so a second copy of the mesh, one for undo and
    // one for rollback, would show.
    const size_t oneCopy = vertexPositionsBytes(meshStore.vertexCount) + faceVerticesBytes(meshStore.faceCount) +
                           sizeof(Edge) * edges.size() + 16;
    const size_t bytesBefore = pageAllocBytesSoFar();
    ASSERT_TRUE(beginMeshChange(c.label));
    EXPECT_EQ(pageAllocBytesSoFar() - bytesBefore, oneCopy);
    EXPECT_EQ(undoStepCount(), c.label ? 1 : 0);

    // The change moves every vertex and loses the last face, then fails.
    for (int32_t i = 0; i < meshStore.vertexCount; ++i) meshStore.vertexPositions[i].x += 1.0f;
    --meshStore.faceCount;
    // The edge table is rebuilt for the altered faces, so the rollback has to bring back the old
    // table and cannot pass by leaving it untouched.
    meshStore.edgeCount = buildEdgeList(meshStore);
    // The rollback relies on the step's copy of the mesh. Dropping the step here checks that the
    // copy outlives it until the change ends.
    if (c.dropStepMidway) dropLastUndoStep();
    testing::internal::CaptureStderr();
    // This message is what marks the change as failed: endMeshChange then returns false, whereas
    // the change at the end of this test shows no message and gets true. The captured text is
    // discarded.
    platformMessageBox("Memory fail.");
    EXPECT_FALSE(endMeshChange());
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(MeshState::take() == before) << describe(MeshState::take());
    ASSERT_EQ(meshStore.edgeCount, (int32_t)edges.size());
    EXPECT_EQ(std::memcmp(meshStore.edgeList, edges.data(), edges.size() * sizeof(Edge)), 0);
    EXPECT_EQ(undoStepCount(), 0);
    EXPECT_EQ(undoSnapshotBytes(), 0u);
  }
  // A change that succeeds keeps its step, which undo then puts back.
  const MeshState before = MeshState::take();
  ASSERT_TRUE(beginMeshChange("Rm red ver"));
  for (int32_t i = 0; i < meshStore.vertexCount; ++i) meshStore.vertexPositions[i].y += 1.0f;
  EXPECT_TRUE(endMeshChange());
  EXPECT_EQ(undoStepCount(), 1);
  EXPECT_TRUE(undoLastChange());
  EXPECT_TRUE(MeshState::take() == before);
}

TEST_F(UndoTest, UndoAcrossAMergeRestoresTheMergedCounts) {
  platformQueueChooserAnswer(sample("torus.3ds").c_str());
  key('M');
  const MeshState merged = MeshState::take();
  ASSERT_GT(merged.mergedVertices, 0);
  ASSERT_GT(merged.mergedFaces, 0);
  // Two steps now lie on top of each other. The first undo must bring back the merged counts that
  // the refinement set to zero, and the second must take them to zero again, this time by removing
  // the merge.
  key('T');  // the refinement ends the merged part's own placement
  ASSERT_EQ(meshStore.mergedVertexCount, 0);
  const MeshState refined = MeshState::take();
  undoKey();
  EXPECT_TRUE(MeshState::take() == merged);
  EXPECT_EQ(nextUndoLabel(), std::string("Merge (M)"));
  undoKey();
  EXPECT_EQ(meshStore.mergedVertexCount, 0);
  EXPECT_EQ(meshStore.mergedFaceCount, 0);
  redoKey();
  redoKey();
  EXPECT_TRUE(MeshState::take() == refined);
}

// Three repairs undone give the loaded mesh's statistics, redone the end
// state's. The torus merged into the box and dome lies partly inside it, so
// each of the three repairs changes the counts.
TEST(UndoScript, ThreeRepairsUndoneAndRedone) {
  const std::string script = "frames 1\nkey M\nanswer " + sample("torus.3ds") +
                             "\nframes 1\nstats\n"
                             "button \"Rm red ver\"\nframes 1\nstats\n"
                             "button \"do triang.\"\nframes 1\nstats\n"
                             "button \"Rm ins fac\"\nframes 1\nstats\n"
                             "key Ctrl+Z\nkey Ctrl+Z\nkey Ctrl+Z\nframes 1\nstats\n"
                             "key Ctrl+Y\nkey Ctrl+Shift+Z\nkey Ctrl+Y\nframes 1\nstats\n";
  for (const char* program : {programBaseline, programSse3}) {
    const ProgramRun run = runProgram(
        program, {"--headless", "--screen", "1366x768", "--script", "-", sample("box_and_dome.3ds")}, script);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines;
    // Cuts out each piece from "stats " to the end of its line and goes on searching from there.
    // If the last line has no newline, end is npos, the piece runs to the end of the output and
    // the next search finds nothing.
    for (size_t at = 0; (at = run.out.find("stats ", at)) != std::string::npos;) {
      const size_t end = run.out.find('\n', at);
      lines.push_back(run.out.substr(at, end - at));
      at = end;
    }
    // The six lines are required before any is indexed, and the program's output is shown if the
    // count is wrong.
    ASSERT_EQ(lines.size(), 6u) << run.out << run.err;
    for (int i = 1; i <= 3; ++i) EXPECT_NE(lines[i], lines[i - 1]) << "repair " << i << " changed nothing";
    EXPECT_EQ(lines[4], lines[0]);
    EXPECT_EQ(lines[5], lines[3]);
  }
}

}  // namespace
