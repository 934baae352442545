// The normal lines and the Bezier control net drawn over the picture, on
// hand-made screen positions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mesh/bezier_state.h"
#include "mesh/mesh_store.h"
#include "render/advanced/normal_overlays.h"
#include "render/render_settings.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "render/screen.h"
#include "shell/settings.h"
#include "tests/test_support.h"

namespace {

constexpr uint32_t cyan = 0x00FFFF, green = 0x00FF00;

class OverlaysTest : public testing::Test {
 protected:
  void SetUp() override {
    setUpTestScreen(1366, 768);
    resetEditingState();
    fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0);
    // The values go in by position, in the member order of Saved. Patch::use() points these
    // globals at vectors local to a test, so TearDown must put the old pointers back or they would
    // dangle into the next test.
    saved = {bezier.bezierScreenPoints, bezier.bezierPatchIndices, bezier.bezierPatchCount, bezier.bezierControlPointCount};
  }
  void TearDown() override {
    bezier.bezierScreenPoints = saved.points;
    bezier.bezierPatchIndices = saved.indices;
    bezier.bezierPatchCount = saved.patches;
    bezier.bezierControlPointCount = saved.count;
    resetEditingState();
    resetButtonTable();
  }
  // One face with the given screen corners and view normal.
  static void oneFace(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& normal) {
    // The mesh positions stay zero because the overlay draws from the view arrays, which are
    // filled below.
    installTestMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
    meshStore.viewVertexPositions[0] = a;
    meshStore.viewVertexPositions[1] = b;
    meshStore.viewVertexPositions[2] = c;
    meshStore.viewFaceNormals[0] = normal;
  }
  static uint32_t pixel(int x, int y) { return screen.frameBuffer[(size_t)y * screen.viewWidth + x]; }
  static int count(uint32_t colour) {
    int n = 0;
    for (size_t i = 0; i < (size_t)screen.viewWidth * screen.viewHeight; ++i) n += screen.frameBuffer[i] == colour;
    return n;
  }

  struct Saved {
    Vec3* points;
    const uint16_t* indices;
    int32_t patches, count;
  } saved;
};

TEST_F(OverlaysTest, FaceNormalRunsThirtyPixelsPerUnitFromTheCentre) {
  // The centre is ((100 + 130 + 100) / 3, (100 + 100 + 130) / 3) = (110, 110), and the unit normal
  // along x puts the end 30 pixels away at x = 140.
  oneFace({100, 100, 5}, {130, 100, 5}, {100, 130, 5}, {1, 0, 0});
  drawFaceNormals(meshStore);
  for (int x = 110; x < 140; ++x) EXPECT_EQ(pixel(x, 110), cyan) << x;
  EXPECT_EQ(pixel(140, 110), 0u);  // a horizontal run leaves out its far end
  EXPECT_EQ(count(cyan), 30);
  // Only x and y matter on the screen; a short projection gives its base pixel.
  fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0);
  // x projects to 0.01 * 30 = 0.3 pixel, so both ends fall on (110, 110); the large z part adds
  // nothing.
  oneFace({100, 100, 5}, {130, 100, 5}, {100, 130, 5}, {0.01f, 0.0f, -0.9999f});
  drawFaceNormals(meshStore);
  EXPECT_EQ(count(cyan), 1);
  EXPECT_EQ(pixel(110, 110), cyan);
}

TEST_F(OverlaysTest, NormalLinesNeedBothEndsInsideTheWindow) {
  const int W = screen.viewWidth, H = screen.viewHeight;
  // All three corners coincide, so the centre is (cx, cy) and the end lies 30 pixels along the
  // normal: W - 34 gives W - 4, still drawn, and W - 33 gives W - 3, which drops the whole line.
  // The last case ends at y = 20 - 30 = -10.
  struct Case {
    const char* what;
    float cx, cy;  // face centre (the face is a point)
    float nx, ny;  // view normal
    bool drawn;
  } cases[] = {
      {"centre at x 4", 4, 200, 1, 0, false},
      {"centre at x 5", 5, 200, 1, 0, true},
      {"centre at y 4", 200, 4, 0, 1, false},
      {"end at W - 4", (float)(W - 34), 200, 1, 0, true},
      {"end at W - 3", (float)(W - 33), 200, 1, 0, false},
      {"end at H - 4", 200, (float)(H - 34), 0, 1, true},
      {"end past H - 4", 200, (float)(H - 33), 0, 1, false},
      {"end above the top", 200, 20, 0, -1, false},
  };
  for (const Case& c : cases) {
    fillWords(screen.frameBuffer, (size_t)W * H, 0);
    oneFace({c.cx, c.cy, 0}, {c.cx, c.cy, 0}, {c.cx, c.cy, 0}, {c.nx, c.ny, 0});
    drawFaceNormals(meshStore);
    EXPECT_EQ(count(cyan) > 0, c.drawn) << c.what;
  }
}

TEST_F(OverlaysTest, VertexNormalsStartAtEveryVertex) {
  installTestMesh({{0, 0, 0}, {0, 0, 0}}, {});
  meshStore.viewVertexPositions[0] = {200, 200, 0};
  meshStore.viewVertexNormals[0] = {0, 1, 0};
  meshStore.viewVertexPositions[1] = {400, 300, 0};
  meshStore.viewVertexNormals[1] = {0.6f, -0.8f, 0};
  drawVertexNormals(meshStore);
  // Unlike the horizontal run, this vertical one includes its far end: y 200 to 230 is 31 pixels.
  for (int y = 200; y <= 230; ++y) EXPECT_EQ(pixel(200, y), cyan) << y;
  EXPECT_EQ(pixel(400, 300), cyan);
  bool reachesEnd = false;  // the row of the far end (418, 276) is reached
  for (int x = 414; x <= 419; ++x) reachesEnd |= pixel(x, 276) == cyan;
  EXPECT_TRUE(reachesEnd);
  // The second normal times 30 is (18, -24). That line is steeper than it is wide and sets one
  // pixel per row, so rows 276 to 300 make 25.
  EXPECT_EQ(count(cyan), 31 + 25);
  // Draw norm. chooses which: "vert" leaves the faces alone.
  fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0);
  // Option 2 draws vertex normals and 0 draws none; the last test uses 1 for face normals.
  button(buttonDrawNormals).currentOption = 2;
  drawNormalAndControlNetOverlays(StageFrame().input);
  EXPECT_EQ(pixel(200, 215), cyan);
  fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0);
  button(buttonDrawNormals).currentOption = 0;
  drawNormalAndControlNetOverlays(StageFrame().input);
  EXPECT_EQ(count(cyan), 0);
}

// A 4 x 4 patch of control points 40 pixels apart, numbered 10 .. 25.
struct Patch {
  std::vector<Vec3> points = std::vector<Vec3>(27);
  std::vector<uint16_t> indices = std::vector<uint16_t>(16);
  Patch() {
    for (int i = 0; i < 16; ++i) {
      indices[i] = (uint16_t)(10 + i);
      // i % 4 is the column and i / 4 the row: i = 5 becomes point 15 at (340, 240).
      points[10 + i] = {300.0f + 40.0f * (i % 4), 200.0f + 40.0f * (i / 4), 0.0f};
    }
  }
  // Hands out raw pointers into the two vectors, so the Patch must outlive the drawing calls. The
  // count is 26 for 27 points, still above the highest index used, 25.
  void use() {
    bezier.bezierScreenPoints = points.data();
    bezier.bezierPatchIndices = indices.data();
    bezier.bezierPatchCount = 1;
    bezier.bezierControlPointCount = (int32_t)points.size() - 1;
  }
};

// Samples the pixel halfway along the segment, 20 pixels from either end in the regular net, which
// keeps it clear of the handles at the points.
bool segmentShown(const Vec3& a, const Vec3& b) {
  const int x = (int)((a.x + b.x) / 2), y = (int)((a.y + b.y) / 2);
  return screen.frameBuffer[(size_t)y * screen.viewWidth + x] == green;
}

TEST_F(OverlaysTest, ControlNetLeavesOutOnlyTheSegmentsOfAPointOffTheScreen) {
  Patch patch;
  // Even with this point at x = -50 the midpoints of its four segments stay inside the frame
  // buffer, for example (-50 + 300) / 2 = 125, so segmentShown() can still read them.
  patch.points[15].x = -50.0f;  // row 1, column 1
  patch.use();
  drawControlNet(patch.indices.data());
  int shown = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const int i = 4 * r + c;
      if (c < 3) {
        const bool touches = i == 5 || i + 1 == 5;
        EXPECT_EQ(segmentShown(patch.points[10 + i], patch.points[11 + i]), !touches) << "row " << i;
        shown += !touches;
      }
      if (r < 3) {
        const bool touches = i == 5 || i + 4 == 5;
        EXPECT_EQ(segmentShown(patch.points[10 + i], patch.points[14 + i]), !touches) << "column " << i;
        shown += !touches;
      }
    }
  // 12 row and 12 column segments make 24, less the 4 that meet at point 15.
  EXPECT_EQ(shown, 20);
}

TEST_F(OverlaysTest, EditedControlNetLiesOverTheNormalsAndCarriesThePickIds) {
  Patch patch;
  patch.use();
  button(buttonBezierSurface).currentOption = 1;
  button(buttonBezierEdit).currentOption = 0;  // "on"
  button(buttonDrawNormals).currentOption = 1;
  // A face normal crossing the net's first column segment at (300, 220).
  oneFace({290, 220, 0}, {290, 220, 0}, {290, 220, 0}, {1, 0, 0});
  // Filled with -1 first, so the 0 found below proves that the call cleared the buffer itself.
  fillWords(screen.pickBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0xFFFFFFFFu);
  drawNormalAndControlNetOverlays(StageFrame().input);
  // The normal covers x 290 to 319, so 295 stays cyan while green wins at 300: the net is drawn
  // after the normals.
  EXPECT_EQ(pixel(300, 220), green);
  EXPECT_EQ(pixel(295, 220), cyan);
  EXPECT_EQ(screen.pickBuffer[5 * screen.viewWidth + 5], 0);  // every other cell is 0
  for (int i = 0; i < 16; ++i) {
    const Vec3& p = patch.points[10 + i];
    // The id is the index into the point array, not the place 0 to 15 in the patch.
    EXPECT_EQ(screen.pickBuffer[(size_t)p.y * screen.viewWidth + (size_t)p.x], 10 + i);
    EXPECT_EQ(pixel((int)p.x, (int)p.y), handleYellow);
  }
  // The point being dragged is shown moved by the drag.
  editing.draggedControlPoint = 12;
  // The drag of (110 - 100, 95 - 100) = (10, -5) moves point 12 from (380, 200) to (390, 195). The
  // new place is written into the point array itself, and the pick id follows it.
  editing.controlPointDragStart[0] = 100, editing.controlPointDragStart[1] = 100;
  editing.controlPointDragPoint[0] = 110, editing.controlPointDragPoint[1] = 95;
  drawNormalAndControlNetOverlays(StageFrame().input);
  EXPECT_EQ(patch.points[12].x, 390.0f);
  EXPECT_EQ(patch.points[12].y, 195.0f);
  EXPECT_EQ(screen.pickBuffer[195 * screen.viewWidth + 390], 12);
  // Off when no Bezier object is shown.
  fillWords(screen.pickBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0xFFFFFFFFu);
  // The cell keeps the -1 just filled in, so with this option off the pick buffer is not even
  // cleared.
  button(buttonBezierSurface).currentOption = 0;
  drawNormalAndControlNetOverlays(StageFrame().input);
  EXPECT_EQ(screen.pickBuffer[5 * screen.viewWidth + 5], -1);
}

}  // namespace
