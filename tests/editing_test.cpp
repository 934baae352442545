// The viewport editing tools as a user drives them: mouse messages through
// the window procedure, with frames drawn in between so that the handles
// and the drag display are those the user would see.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/analysis.h"
#include "mesh/bezier_state.h"
#include "meshops/bezier_surface.h"
#include "mesh/mesh_store.h"
#include "meshops/detect_chunks.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "render/advanced/normal_overlays.h"
#include "render/render_settings.h"
#include "render/transform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/editing_tools.h"
#include "shell/panel.h"
#include "render/pick_buffer.h"
#include "render/screen.h"
#include "shell/panel_images.h"
#include "shell/settings.h"
#include "shell/window_procedure.h"
#include "tests/test_support.h"

namespace {

constexpr int editVert = 1, editFace = 2, editEdge = 3;

// Four vertices far apart on the screen at zoom 200 (after the unit-cube fit).
const std::vector<Vec3> spreadPositions = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {0, 0, 1}};
const std::vector<Face> spreadFaces = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}};

class EditingTest : public HeadlessShellTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startHeadlessShell("editing"));
    viewTransform.angleX = viewTransform.angleY = viewTransform.angleZ = 0;
    viewTransform.zoom = 200.0f;
    button(buttonDrawModel).currentOption = 1;  // flat shading
    useMesh(spreadPositions, spreadFaces);
  }
  void TearDown() override {
    analysis.faceChunkIds = nullptr;  // the tests' own labels are not page memory
    HeadlessShellTest::TearDown();
  }

  static void useMesh(const std::vector<Vec3>& positions, const std::vector<Face>& faces) {
    installTestMesh(positions, faces);
    prepareMesh(meshStore, false, texProjectionSetting());
  }
  static void mouse(uint32_t kind, int x, int y) { windowProcedure(kind, 0, packPoint(x, y)); }
  static std::vector<Vec3> positions() { return {meshStore.vertexPositions, meshStore.vertexPositions + meshStore.vertexCount}; }
  static int32_t pickAt(int x, int y) { return screen.pickBuffer[(size_t)y * screen.viewWidth + x]; }
  // The rounded screen point of vertex v in the last frame.
  static void screenOf(int32_t v, int* x, int* y) {
    *x = (int)lrintf(meshStore.viewVertexPositions[v].x);
    *y = (int)lrintf(meshStore.viewVertexPositions[v].y);
  }
  // Column 0 of the rotation: the model direction of the view's x axis.
  static Vec3 viewAxisX() { return {viewTransform.rotationMatrix[0], viewTransform.rotationMatrix[3], viewTransform.rotationMatrix[6]}; }
  static Vec3 viewAxisY() { return {viewTransform.rotationMatrix[1], viewTransform.rotationMatrix[4], viewTransform.rotationMatrix[7]}; }

  // A drag with the left button from viewport point (x, y) by (dx, dy),
  // one frame shown at the moved point, released at client (releaseX, releaseY).
  static void drag(int x, int y, int dx, int dy, int releaseX, int releaseY) {
    mouse(messageLeftDown, x + 1, y + 30);
    mouse(messageMouseMove, x + 1 + dx, y + 30 + dy);
    drawFrame();
    mouse(messageLeftUp, releaseX, releaseY);
  }
};

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

Vec3 plus(const Vec3& a, const Vec3& b, float k) { return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z}; }

TEST_F(EditingTest, VertexDragMovesAlongTheViewsXAxisByOffsetOverZoom) {
  struct View {
    int x, y, z;
  } views[] = {{0, 0, 0}, {0, 64, 0}, {20, 40, 60}};
  for (const View& view : views) {
    useMesh(spreadPositions, spreadFaces);
    button(buttonEditMesh).currentOption = editVert;
    viewTransform.angleX = view.x, viewTransform.angleY = view.y, viewTransform.angleZ = view.z;
    drawFrame();
    const int32_t v = 3;
    int x, y;
    screenOf(v, &x, &y);
    ASSERT_EQ(pickAt(x, y), v) << view.y;
    const std::vector<Vec3> before = positions();
    // Released over the moved handle, at (x, y - 30) of the cursor.
    drag(x, y, 50, 0, x + 51, y + 30);
    EXPECT_EQ(viewTransform.angleY, view.y);  // the editing tools stop the turning
    EXPECT_EQ(editing.draggedVertex, -1);
    const std::vector<Vec3> after = positions();
    expectNear(after[v], plus(before[v], viewAxisX(), 50.0f / viewTransform.zoom), 2e-4f, "dragged vertex");
    for (int32_t u = 0; u < meshStore.vertexCount; ++u)
      if (u != v) {
        EXPECT_EQ(std::memcmp(&after[u], &before[u], sizeof(Vec3)), 0) << u;
      }
  }
}

TEST_F(EditingTest, ReleasingOffEveryHandleLeavesTheMeshUnchanged) {
  button(buttonEditMesh).currentOption = editVert;
  drawFrame();
  int x, y;
  screenOf(3, &x, &y);
  struct Release {
    const char* where;
    int dx, dy;        // cursor travel of the drag
    int rx, ry;        // client point of the release
  } releases[] = {
      {"on the command panel", 600, 0, screen.viewWidth + 60, y + 30},
      {"above the viewport", 0, -400, x + 1, 10},
      {"below the viewport", 0, 400, x + 1, screen.viewHeight + 60},
      {"on empty viewport", 100, 40, x + 1 + 160, y + 30 + 90},
  };
  for (const Release& r : releases) {
    const std::vector<Vec3> before = positions();
    drag(x, y, r.dx, r.dy, r.rx, r.ry);
    EXPECT_EQ(editing.draggedVertex, -1) << r.where;
    EXPECT_EQ(editing.dragStartPoint[0], 0) << r.where;
    const std::vector<Vec3> after = positions();
    EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(Vec3)), 0) << r.where;
    drawFrame();
  }
  // The drag display is clamped to 6 pixels inside the viewport.
  mouse(messageLeftDown, x + 1, y + 30);
  mouse(messageMouseMove, x + 2000, y - 2000);
  EXPECT_EQ(editing.dragCurrentPoint[0], screen.viewWidth - 6);
  EXPECT_EQ(editing.dragCurrentPoint[1], 6);
  mouse(messageLeftUp, screen.viewWidth + 60, 5);
}

TEST_F(EditingTest, TwoFacesWithOneCentroidGiveTheLaterFacesHandle) {
  useMesh({{0, 0.6f, 0}, {-0.6f, -0.3f, 0}, {0.6f, -0.3f, 0}, {0, -0.6f, 0.2f}, {0.6f, 0.3f, 0.2f}, {-0.6f, 0.3f, 0.2f}},
          {{0, 1, 2}, {3, 4, 5}});
  button(buttonEditMesh).currentOption = editFace;
  drawFrame();
  const int cx = screen.viewCenter[0], cy = screen.viewCenter[1];
  ASSERT_EQ(pickAt(cx, cy), 1);
  EXPECT_EQ(screen.frameBuffer[(size_t)cy * screen.viewWidth + cx], handleYellow);
  const std::vector<Vec3> before = positions();
  drag(cx, cy, 30, 0, cx + 31, cy + 30);
  const std::vector<Vec3> after = positions();
  for (int v = 0; v < 3; ++v) EXPECT_EQ(std::memcmp(&after[v], &before[v], sizeof(Vec3)), 0) << v;
  for (int v = 3; v < 6; ++v) expectNear(after[v], plus(before[v], viewAxisX(), 30.0f / viewTransform.zoom), 2e-4f, "face corner");
}

TEST_F(EditingTest, EdgeDragMovesBothEnds) {
  button(buttonEditMesh).currentOption = editEdge;
  drawFrame();
  int32_t picked = -1;
  int hx = 0, hy = 0;
  for (int32_t e = 0; e < meshStore.edgeCount && picked < 0; ++e) {
    const Vec3& a = meshStore.viewVertexPositions[meshStore.edgeList[e].lower];
    const Vec3& b = meshStore.viewVertexPositions[meshStore.edgeList[e].higher];
    hx = (int)lrintf((a.x + b.x) * 0.5f), hy = (int)lrintf((a.y + b.y) * 0.5f);
    if (pickAt(hx, hy) == e) picked = e;
  }
  ASSERT_GE(picked, 0);
  const Edge edge = meshStore.edgeList[picked];
  const std::vector<Vec3> before = positions();
  drag(hx, hy, 0, 40, hx + 1, hy + 70);
  const std::vector<Vec3> after = positions();
  for (int32_t v = 0; v < meshStore.vertexCount; ++v) {
    if (v == edge.lower || v == edge.higher) {
      expectNear(after[v], plus(before[v], viewAxisY(), 40.0f / viewTransform.zoom), 2e-4f, "edge end");
    } else {
      EXPECT_EQ(std::memcmp(&after[v], &before[v], sizeof(Vec3)), 0) << v;
    }
  }
}

TEST_F(EditingTest, ChunkDeletionCollapsesTheWholeChunkAndTwoInversionsRestoreIt) {
  useMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {3, 3, 0}, {4, 3, 0}, {3, 4, 0}},
          {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}, {2, 1, 3}});
  std::vector<uint32_t> labels = {1, 1, 2, 1};
  analysis.faceChunkIds = labels.data();
  const std::vector<Face> original(meshStore.faceVertices, meshStore.faceVertices + meshStore.faceCount);

  invertChunk(1);
  EXPECT_EQ(meshStore.faceVertices[0].a, 1);
  EXPECT_EQ(meshStore.faceVertices[0].b, 0);
  EXPECT_EQ(meshStore.faceVertices[2].a, 4);  // another chunk keeps its orientation
  invertChunk(1);
  EXPECT_EQ(std::memcmp(meshStore.faceVertices, original.data(), original.size() * sizeof(Face)), 0);

  // A click on a chunk marker with `Del. chunk` on "del.": the id under the
  // cursor is compared in full, so chunk 65537 is not chunk 1.
  button(buttonSearchChunks).currentOption = 1;
  button(buttonDeleteChunk).currentOption = 1;
  clearPickBuffer();
  screen.pickBuffer[100 * screen.viewWidth + 200] = 0x10001;
  const int32_t vertices = meshStore.vertexCount;
  mouse(messageLeftDown, 200, 130);
  mouse(messageLeftUp, 200, 130);
  EXPECT_EQ(std::memcmp(meshStore.faceVertices, original.data(), original.size() * sizeof(Face)), 0);
  screen.pickBuffer[100 * screen.viewWidth + 200] = 1;
  mouse(messageLeftDown, 200, 130);
  mouse(messageLeftUp, 200, 130);
  for (int f : {0, 1, 3}) EXPECT_EQ(meshStore.faceVertices[f].a | meshStore.faceVertices[f].b | meshStore.faceVertices[f].c, 0) << f;
  EXPECT_EQ(meshStore.faceVertices[2].a, 4);
  EXPECT_EQ(meshStore.vertexCount, vertices);
  // A click off every marker deletes nothing.
  mouse(messageLeftDown, 300, 130);
  mouse(messageLeftUp, 300, 130);
  EXPECT_EQ(meshStore.faceVertices[2].b, 5);
  deleteChunk(2);
  EXPECT_EQ(meshStore.faceVertices[2].a | meshStore.faceVertices[2].b | meshStore.faceVertices[2].c, 0);
}

TEST_F(EditingTest, ChunkInversionByClickReversesTheChunk) {
  std::vector<uint32_t> labels(meshStore.faceCount, 7);
  analysis.faceChunkIds = labels.data();
  const std::vector<Face> original(meshStore.faceVertices, meshStore.faceVertices + meshStore.faceCount);
  button(buttonSearchChunks).currentOption = 1;
  button(buttonInvertChunk).currentOption = 1;
  clearPickBuffer();
  screen.pickBuffer[50 * screen.viewWidth + 60] = 7;
  for (int click = 1; click <= 2; ++click) {
    mouse(messageLeftDown, 60, 80);
    mouse(messageLeftUp, 60, 80);
    for (int32_t f = 0; f < meshStore.faceCount; ++f) {
      EXPECT_EQ(meshStore.faceVertices[f].a, click == 1 ? original[f].b : original[f].a) << f;
      EXPECT_EQ(meshStore.faceVertices[f].b, click == 1 ? original[f].a : original[f].b) << f;
    }
  }
}

// Marks a corner handle in areaHandleMask as the target-area overlay does.
void markCorner(float x, float y, int bitOffset) {
  const int cx = (int)lrintf(x), cy = (int)lrintf(y);
  for (int row = cy - 3; row < cy + 3; ++row)
    for (int column = cx - 3; column < cx + 3; ++column) {
      const size_t p = (size_t)row * screen.viewWidth + column;
      uint32_t word;
      std::memcpy(&word, screen.areaHandleMask + p / 4, 4);
      word |= 1u << (2 * (p % 4) + bitOffset);
      std::memcpy(screen.areaHandleMask + p / 4, &word, 4);
    }
}

TEST_F(EditingTest, TargetAreaCornersStaySixPixelsInside) {
  button(buttonSetTargetArea).currentOption = 0;  // "on"
  std::memset(screen.areaHandleMask, 0, (size_t)screen.viewWidth * screen.viewHeight / 4 + 200);
  markCorner(screen.targetCornerA[0], screen.targetCornerA[1], 2);
  markCorner(screen.targetCornerB[0], screen.targetCornerB[1], 1);
  const std::vector<Vec3> before = positions();
  // Corner A at (7, 7): the press at viewport (7, 7) is client (8, 37).
  mouse(messageLeftDown, 8, 37);
  EXPECT_EQ(editing.draggedCorner, 2);
  mouse(messageMouseMove, -50, -50);
  EXPECT_EQ(screen.targetCornerA[0], 6.0f);
  EXPECT_EQ(screen.targetCornerA[1], 6.0f);
  mouse(messageMouseMove, 301, 230);
  EXPECT_EQ(screen.targetCornerA[0], 300.0f);
  EXPECT_EQ(screen.targetCornerA[1], 200.0f);
  mouse(messageLeftUp, 301, 230);
  EXPECT_EQ(editing.draggedCorner, 0);
  mouse(messageMouseMove, 400, 400);
  EXPECT_EQ(screen.targetCornerA[0], 300.0f);
  // Corner B towards the far edges.
  const int bx = (int)screen.targetCornerB[0] + 1, by = (int)screen.targetCornerB[1] + 30;
  mouse(messageLeftDown, bx, by);
  EXPECT_EQ(editing.draggedCorner, 1);
  mouse(messageMouseMove, 5000, 5000);
  EXPECT_EQ(screen.targetCornerB[0], (float)(screen.viewWidth - 6));
  EXPECT_EQ(screen.targetCornerB[1], (float)(screen.viewHeight - 6));
  mouse(messageLeftUp, 5000, 5000);
  // A corner press starts no element drag, and the mesh is untouched.
  EXPECT_EQ(editing.draggedVertex, -1);
  const std::vector<Vec3> after = positions();
  EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(Vec3)), 0);
}

TEST_F(EditingTest, PlacementMarkerThreeSetsTheScale) {
  button(buttonPlacementEdit).currentOption = 0;  // "on"
  drawPlacementCanvas();
  const int left = screen.viewWidth, top = screen.screenHeight - 470;
  EXPECT_EQ(placementCanvas[0], 0xFF1F1F1Fu);
  EXPECT_EQ(placementCanvas[200 * 400 + 387], 0x03FFFF00u);
  // Marker 4 starts at (400, -10) and is drawn clamped at the corner.
  EXPECT_EQ(placementCanvas[5 * 400 + 393] >> 24, 4u);
  mouse(messageLeftDown, left + 387, top + 200);
  EXPECT_EQ(editing.draggedMarker, 3);
  mouse(messageMouseMove, left + 387, top + 2);
  EXPECT_EQ(editing.placementScale, 2);
  EXPECT_EQ(placementCanvas[5 * 400 + 387] >> 24, 3u);
  // Below the canvas the value keeps growing; the marker stays at the edge.
  mouse(messageMouseMove, left + 387, top + 460);
  EXPECT_EQ(editing.placementScale, 460);
  EXPECT_EQ(placementCanvas[395 * 400 + 387] >> 24, 3u);
  EXPECT_EQ(placementCanvas[200 * 400 + 387], 0xFF1F1F1Fu);
  // The canvas on the screen follows.
  EXPECT_EQ(platformClientPixels()[(top + 395) * platformClientWidth() + left + 387] & 0xFFFFFF, 0xFFFF00u);
  mouse(messageLeftUp, left + 387, top + 460);
  EXPECT_EQ(editing.draggedMarker, 0);
  mouse(messageMouseMove, left + 387, top + 100);
  EXPECT_EQ(editing.placementScale, 460);
  // Marker 1 takes both coordinates; a press on the background picks nothing.
  mouse(messageLeftDown, left + 197, top + 200);
  EXPECT_EQ(editing.draggedMarker, 1);
  mouse(messageMouseMove, left + 250, top + 150);
  EXPECT_EQ(editing.placementOffsetXY[0], 250);
  EXPECT_EQ(editing.placementOffsetXY[1], 150);
  mouse(messageLeftUp, left + 250, top + 150);
  mouse(messageLeftDown, left + 100, top + 300);
  EXPECT_EQ(editing.draggedMarker, 0);
  mouse(messageLeftUp, left + 100, top + 300);
}

// Reference version of the texture shift: rows, then columns, each copied in
// the order that reads a cell before it is overwritten.
void referenceShiftTexture(std::vector<uint32_t>& t, int dx, int dy) {
  auto at = [&](int r, int c) -> uint32_t& { return t[(size_t)r * 512 + c]; };
  if (dy > 0)
    for (int r = 0; r <= 511 - dy; ++r)
      for (int c = 0; c < 512; ++c) at(r, c) = at(r + dy, c);
  if (dy < 0)
    for (int r = 511; r >= -dy; --r)
      for (int c = 0; c < 512; ++c) at(r, c) = at(r + dy, c);
  for (int r = 0; r < 512; ++r) {
    if (dx > 0)
      for (int c = 0; c <= 511 - dx; ++c) at(r, c) = at(r, c + dx);
    if (dx < 0)
      for (int c = 511; c >= -dx; --c) at(r, c) = at(r, c + dx);
  }
}

void fillTextureWithCoordinates() {
  for (int r = 0; r < 512; ++r)
    for (int c = 0; c < 512; ++c) screen.texture[r * 512 + c] = (uint32_t)(r << 12 | c);
}

TEST_F(EditingTest, RightDragShiftsTheTextureWithTheCursor) {
  fillTextureWithCoordinates();
  std::vector<uint32_t> old(screen.texture, screen.texture + 512 * 512);
  // 3 pixels right and 2 up: the content moves 3 columns right and 2 rows up.
  mouse(messageRightDown, 500, 400);
  mouse(messageMouseMove, 503, 398);
  windowProcedure(messageRightUp, 0, packPoint(503, 398));
  EXPECT_EQ(screen.texture[0 * 512 + 3], old[2 * 512 + 0]);
  EXPECT_EQ(screen.texture[100 * 512 + 200], old[102 * 512 + 197]);
  for (int r = 510; r < 512; ++r) EXPECT_EQ(screen.texture[r * 512 + 10], old[r * 512 + 7]) << r;  // bottom rows: old rows
  for (int c = 0; c < 3; ++c) EXPECT_EQ(screen.texture[50 * 512 + c], old[52 * 512 + c]) << c;   // left columns: no column copy
  // After the release further moves leave the texture alone.
  std::vector<uint32_t> shifted(screen.texture, screen.texture + 512 * 512);
  mouse(messageMouseMove, 600, 300);
  EXPECT_EQ(std::memcmp(screen.texture, shifted.data(), shifted.size() * 4), 0);

  struct Shift {
    int dx, dy;
  } shifts[] = {{-3, 2}, {5, -7}, {0, 1}, {-511, 0}, {0, 512}, {600, -600}, {0, 0}};
  for (const Shift& s : shifts) {
    fillTextureWithCoordinates();
    std::vector<uint32_t> expected(screen.texture, screen.texture + 512 * 512);
    referenceShiftTexture(expected, s.dx, s.dy);
    shiftTexture((int16_t)s.dx, (int16_t)s.dy);
    EXPECT_EQ(std::memcmp(screen.texture, expected.data(), expected.size() * 4), 0) << s.dx << "," << s.dy;
  }
}

TEST_F(EditingTest, ControlPointDragRetessellatesAndCommitsWhereShown) {
  button(buttonBezierSurface).currentOption = bezierTeapot;
  ASSERT_TRUE(buildBezierSurface(meshStore, bezier, bezierTeapot, texProjectionSetting()));
  button(buttonBezierEdit).currentOption = 0;  // "on"
  auto showFrame = [] {
    buildRotationMatrix(viewTransform.angleX, viewTransform.angleY, viewTransform.angleZ, viewTransform.rotationMatrix);
    const StageFrame frame;
    transformPositions(frame.input, 0);
    fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0);
    drawNormalAndControlNetOverlays(frame.input);
  };
  showFrame();
  // A control point whose handle is on top at its own point.
  int32_t point = -1;
  int x = 0, y = 0;
  for (int32_t i = 0; i < bezier.bezierControlPointCount && point < 0; ++i) {
    x = (int)lrintf(bezier.bezierScreenPoints[i].x), y = (int)lrintf(bezier.bezierScreenPoints[i].y);
    if (x > 20 && x < screen.viewWidth - 40 && y > 20 && y < screen.viewHeight - 20 && pickAt(x, y) == i &&
        screen.frameBuffer[(size_t)y * screen.viewWidth + x] == handleYellow && pickAt(x + 20, y) == 0)
      point = i;
  }
  ASSERT_GE(point, 0);
  const Vec3 start = bezier.bezierControlPoints[point];
  const std::vector<Vec3> surface = positions();

  // Off the handles a press starts nothing.
  mouse(messageLeftDown, 3, 33);
  EXPECT_FALSE(editing.controlPointDragActive);
  mouse(messageLeftUp, 3, 33);

  mouse(messageLeftDown, x, y + 30);  // client point; the viewport point is (x, y)
  ASSERT_TRUE(editing.controlPointDragActive);
  EXPECT_EQ(editing.draggedControlPoint, point);
  mouse(messageMouseMove, x + 20, y + 30);
  const std::vector<Vec3> moved = positions();
  EXPECT_TRUE(moved.size() != surface.size() ||
              std::memcmp(moved.data(), surface.data(), moved.size() * sizeof(Vec3)) != 0);
  EXPECT_EQ(std::memcmp(&bezier.bezierControlPoints[point], &start, sizeof(Vec3)), 0);  // not stored while dragging
  showFrame();
  EXPECT_EQ(pickAt(x + 20, y), point);  // the handle is shown at the dragged point
  mouse(messageLeftUp, x + 20, y + 30);
  EXPECT_FALSE(editing.controlPointDragActive);
  expectNear(bezier.bezierControlPoints[point], plus(start, viewAxisX(), 20.0f / viewTransform.zoom), 2e-4f, "control point");
}

}  // namespace
