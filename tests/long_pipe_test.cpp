// The long pipe: the control-point ring, the curve bases and their sampling,
// the editor frame, the tube, and the whole editor driven by a script.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "render/transform.h"
#include "shell/app.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/long_pipe.h"
#include "render/screen.h"
#include "shell/settings.h"
#include "shell/window_procedure.h"
#include "tests/test_support.h"

namespace {

// Drives the pipe editor inside a headless shell and checks each stage of its data: control points
// on a ring, curve samples, editor picture, then tube mesh. The stages depend on their order:
// useSegments lays the ring, an editor frame samples it into screen.pipeCurvePoints, and only then
// is buildPipeTube called. Buttons, view, settings and curve are globals, so SetUp puts them into
// a known state before each test. The last test runs the whole program as a separate process and
// reads its statistics lines.
class LongPipeTest : public HeadlessShellTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startHeadlessShell("pipe"));
    viewTransform.angleX = viewTransform.angleY = viewTransform.angleZ = 0;
    // One model unit spans zoom pixels, so a circle of radius 1 reaches 80% of the way from the
    // centre to the top and bottom edges.
    viewTransform.zoom = 0.8f * (float)(screen.viewHeight / 2);  // the whole ring inside the viewport
    // The expected counts below rest on this value, for example 8 segments * 12 samples = 96
    // points.
    actionSettings.pipeSamplesPerSegment = 12;
    std::memset(pipeCurve.controlPoints, 0, sizeof pipeCurve.controlPoints);
  }
  void TearDown() override {
    // The tube test changes this global, so it is put back for whatever runs next.
    actionSettings.pipeSamplesPerSegment = 12;
    HeadlessShellTest::TearDown();
  }
  static void useSegments(int option, int basis) {
    // The option is written straight into the button table, with no click passing through the
    // window procedure, so the ring is laid by an explicit call. Basis 0 is Bezier, 1 is B-spline.
    button(buttonPipeSegments).currentOption = (uint8_t)option;
    button(buttonPipeCurveKind).currentOption = (uint8_t)basis;
    placePipeRing();
  }
  static void enterEditor() {
    // Starting from option 0 makes the single press land on option 1. A failed assertion here
    // leaves only this helper, not the calling test.
    button(buttonLongPipe).currentOption = 0;
    windowProcedure(messageScriptButton, buttonLongPipe, 0);  // to "edit"
    ASSERT_EQ(buttonOption(buttonLongPipe), 1);
  }
  static const Vec3* curve() { return reinterpret_cast<const Vec3*>(screen.pipeCurvePoints); }
};

TEST_F(LongPipeTest, RingLaysPointsOneToNOnTheUnitCircle) {
  struct Case {
    int option, segments;
  } cases[] = {{0, 2}, {1, 4}, {2, 8}, {3, 11}};
  for (const Case& c : cases) {
    // Recognisable values in point 0 show afterwards that laying the ring starts at index 1.
    pipeCurve.controlPoints[0] = {0.25f, -0.5f, 0.75f};
    useSegments(c.option, 0);
    EXPECT_EQ(pipeCurve.segmentCount, c.segments);
    const int n = pipeControlPointTotal();
    EXPECT_EQ(n, 3 * c.segments + 1);
    // n / 2 is an integer division. With 2 segments n = 7, the step is pi/3 and the seventh point
    // closes the circle. With 11 segments n = 34, the step is pi/17 and the last point stops one
    // step short of a full turn.
    const double step = M_PI / (n / 2);
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(pipeCurve.controlPoints[k + 1].x, std::cos(k * step), 1e-6) << c.segments << " " << k;
      EXPECT_NEAR(pipeCurve.controlPoints[k + 1].y, std::sin(k * step), 1e-6) << c.segments << " " << k;
      EXPECT_EQ(pipeCurve.controlPoints[k + 1].z, 0.0f);
    }
    EXPECT_EQ(pipeCurve.controlPoints[0].x, 0.25f);  // point 0 is never laid
    EXPECT_EQ(pipeCurve.controlPoints[0].z, 0.75f);
    if (n % 2 == 1) {  // a full turn: point N coincides with point 1
      EXPECT_NEAR(pipeCurve.controlPoints[n].x, 1.0f, 1e-6);
      EXPECT_NEAR(pipeCurve.controlPoints[n].y, 0.0f, 1e-6);
    }
  }
  // 11 segments: steps of pi/17.
  useSegments(3, 0);
  // Index 2 is the second ring point, one step round, and index 18 is 17 steps round, exactly half
  // a turn.
  EXPECT_NEAR(std::atan2(pipeCurve.controlPoints[2].y, pipeCurve.controlPoints[2].x), M_PI / 17, 1e-6);
  EXPECT_NEAR(pipeCurve.controlPoints[18].x, -1.0f, 1e-6);
}

// Reference version of the curve bases, one parameter at a time.
void referenceWeights(PipeBasis basis, float t, float w[4]) {
  if (basis == pipeBezier) {
    const float s = 1.0f - t;
    w[0] = s * s * s;
    w[1] = 3.0f * t * s * s;
    w[2] = 3.0f * t * t * s;
    w[3] = t * t * t;
  } else {
    // At t = 0 these weights are 1/6, 4/6, 1/6 and 0, so a B-spline generally passes near its
    // control points rather than through them.
    const float k = 0.16666667f, t2 = t * t, t3 = t2 * t;
    w[0] = (1.0f - 3.0f * t + 3.0f * t2 - t3) * k;
    w[1] = (4.0f - 6.0f * t2 + 3.0f * t3) * k;
    w[2] = (1.0f + 3.0f * t + 3.0f * t2 - 3.0f * t3) * k;
    w[3] = t3 * k;
  }
}

TEST_F(LongPipeTest, WeightsOfBothBasesForFourParametersAtOnce) {
  const float t[4] = {0.0f, 0.25f, 0.5f, 1.0f};
  for (PipeBasis basis : {pipeBezier, pipeBSpline}) {
    float w[4][4];
    if (basis == pipeBezier)
      bezierWeights(t, w);
    else
      bsplineWeights(t, w);
    for (int lane = 0; lane < 4; ++lane) {
      float reference[4];
      referenceWeights(basis, t[lane], reference);
      // The first index of w is the control point and the second the parameter, so one call fills
      // four parameters side by side.
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i][lane], reference[i], 1e-7f) << basis << " " << lane << " " << i;
      // Weights that sum to 1 make the curve move along with its control points when they are all
      // shifted.
      EXPECT_NEAR(w[0][lane] + w[1][lane] + w[2][lane] + w[3][lane], 1.0f, 1e-6f);
    }
  }
  float w[4][4];
  bezierWeights(t, w);
  EXPECT_EQ(w[0][0], 1.0f);  // t = 0 is the first point, t = 1 the last
  EXPECT_EQ(w[3][3], 1.0f);
  bsplineWeights(t, w);
  EXPECT_NEAR(w[1][0], 4.0f / 6.0f, 1e-7f);  // the B-spline starts at (P0 + 4 P1 + P2) / 6
  EXPECT_NEAR(w[2][3], 4.0f / 6.0f, 1e-7f);
}

TEST_F(LongPipeTest, SamplingMatchesAReferenceEvaluationOfEverySegment) {
  std::mt19937 random(17);
  std::uniform_real_distribution<float> coordinate(-400.0f, 400.0f);
  std::vector<Vec3> P(40);
  for (Vec3& p : P) p = {coordinate(random), coordinate(random), coordinate(random)};
  for (PipeBasis basis : {pipeBezier, pipeBSpline}) {
    for (int n : {4, 8, 12, 16}) {
      // Both counts use the first 34 points: Bezier segments advance by three, (34 - 1) / 3 = 11,
      // and B-spline segments by one, 34 - 3 = 31.
      const int segments = basis == pipeBezier ? 11 : 31;
      std::vector<Vec3> out(segments * n + 1);
      samplePipeCurve(n, segments, P.data(), out.data(), basis);
      // The reciprocal estimate is used on purpose in place of 1.0f / n. Its small error in t is
      // multiplied by coordinates of up to 400, so an exact quotient could miss the 2e-3 tolerance
      // below.
      const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss((float)n)));
      for (int s = 0; s < segments; ++s) {
        const Vec3* q = &P[basis == pipeBezier ? 3 * s : s];
        // Samples start at 1/n, not 0, and end near 1. A Bezier segment's start is already the end
        // of the segment before it, so nothing is sampled twice.
        float t[4] = {r, 2.0f * r, 3.0f * r, 4.0f * r};
        for (int i = 0; i < n; ++i) {
          float w[4];
          referenceWeights(basis, t[i % 4], w);
          const Vec3 expected{q[0].x * w[0] + q[1].x * w[1] + q[2].x * w[2] + q[3].x * w[3],
                              q[0].y * w[0] + q[1].y * w[1] + q[2].y * w[2] + q[3].y * w[3],
                              q[0].z * w[0] + q[1].z * w[1] + q[2].z * w[2] + q[3].z * w[3]};
          const Vec3& got = out[s * n + i];
          ASSERT_NEAR(got.x, expected.x, 2e-3f) << basis << " n=" << n << " s=" << s << " i=" << i;
          ASSERT_NEAR(got.y, expected.y, 2e-3f);
          ASSERT_NEAR(got.z, expected.z, 2e-3f);
          // After each group of four, all lanes move on together: for n = 12 they hold 1/12 to
          // 4/12, then 5/12 to 8/12, then 9/12 to 12/12.
          if (i % 4 == 3)
            for (float& v : t) v += 4.0f * r;
        }
      }
      // Bezier segments end on their last control point (t = n r is 1 up to r's rounding).
      if (basis == pipeBezier) {
        // The wide tolerance is for t missing 1 slightly, which coordinates in the hundreds
        // magnify.
        EXPECT_NEAR(out[n - 1].x, P[3].x, 0.5f);
      }
    }
  }
}

TEST_F(LongPipeTest, EditorFrameShowsDotsPolygonAndHandles) {
  useSegments(2, 0);  // 8 Bezier segments, N = 25
  enterEditor();
  drawFrame();
  EXPECT_EQ(pipeCurve.vertexCount, 96);  // what the statistics show while the editor runs
  EXPECT_EQ(pipeCurve.faceCount, 3);
  // 96 curve points, all inside: each is a white dot unless a handle or a
  // polygon line was drawn over it afterwards.
  int dots = 0, covered = 0;
  for (int i = 0; i < 96; ++i) {
    const int x = (int)lrintf(curve()[i].x), y = (int)lrintf(curve()[i].y);
    ASSERT_TRUE(x >= 0 && x < screen.viewWidth && y >= 0 && y < screen.viewHeight) << i;
    const uint32_t p = screen.frameBuffer[(size_t)y * screen.viewWidth + x];
    // A sample hidden by a handle or line still counts as covered, so the sum of 96 shows that
    // none is missing, and the lower bound on dots shows that most remain visible.
    dots += p == 0xFFFFFFu;
    covered += p == handleYellow || p == 0x00FF00u;
  }
  EXPECT_EQ(dots + covered, 96);
  EXPECT_GT(dots, 60);
  // 25 handles with the point numbers as ids; 24 green polygon lines.
  std::set<int32_t> ids;
  // A value of -1 marks a pixel without a handle.
  for (size_t i = 0; i < (size_t)screen.viewWidth * screen.viewHeight; ++i)
    if (screen.pickBuffer[i] != -1) ids.insert(screen.pickBuffer[i]);
  // The handles belong to points 0 to 24. SetUp left point 0 at the origin and the ring begins at
  // point 1, so no two of them coincide and hide each other.
  EXPECT_EQ(ids.size(), 25u);
  EXPECT_EQ(*ids.rbegin(), 24);
  int lines = 0;
  for (int i = 0; i < 24; ++i) {
    // Each line is probed at its midpoint, away from the handles at its ends, and the 3 x 3
    // neighbourhood allows for rounding in the line drawing. 25 points joined in a row make 24
    // lines, with none closing the loop.
    const float mx = 0.5f * (pipeCurve.screenPoints[i].x + pipeCurve.screenPoints[i + 1].x);
    const float my = 0.5f * (pipeCurve.screenPoints[i].y + pipeCurve.screenPoints[i + 1].y);
    bool green = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        green |= screen.frameBuffer[(size_t)(lrintf(my) + dy) * screen.viewWidth + lrintf(mx) + dx] == 0x00FF00u;
    lines += green;
  }
  EXPECT_EQ(lines, 24);
  // B-spline: S = 22 segments of 12 samples.
  button(buttonPipeCurveKind).currentOption = 1;
  drawFrame();
  // The same 25 points give 25 - 3 = 22 B-spline segments, and 22 * 12 = 264.
  EXPECT_EQ(pipeCurve.vertexCount, 264);
}

TEST_F(LongPipeTest, DraggingAHandleMovesTheControlPointAndTheRightButtonTurnsTheView) {
  useSegments(1, 0);  // 4 segments, N = 13
  enterEditor();
  drawFrame();
  const int point = 5;
  const int x = (int)lrintf(pipeCurve.screenPoints[point].x), y = (int)lrintf(pipeCurve.screenPoints[point].y);
  // The handle must be what lies at this pixel, or the press below would pick something else.
  // Window coordinates for it are x + 1, y + 30.
  ASSERT_EQ(screen.pickBuffer[(size_t)y * screen.viewWidth + x], point);
  const Vec3 before = pipeCurve.controlPoints[point];
  // The editor takes the press with `edit mesh.` "off".
  windowProcedure(messageLeftDown, 0, packPoint(x + 1, y + 30));
  // The dragged vertex is stored one higher than the pick id, and -1 means no drag.
  EXPECT_EQ(editing.draggedVertex, point + 1);
  windowProcedure(messageMouseMove, 0, packPoint(x + 1 + 40, y + 30));
  // The screen positions are compared only after a new frame has projected the moved point.
  drawFrame();
  EXPECT_NEAR(pipeCurve.screenPoints[point].x, (float)x + 40.0f, 0.6f);
  windowProcedure(messageLeftUp, 0, packPoint(x + 41, y + 30));
  EXPECT_EQ(editing.draggedVertex, -1);
  // The view angles are zero, so 40 pixels to the right are 40 / zoom model units along x, and y
  // must not change.
  EXPECT_NEAR(pipeCurve.controlPoints[point].x, before.x + 40.0f / viewTransform.zoom, 1e-4f);
  EXPECT_NEAR(pipeCurve.controlPoints[point].y, before.y, 1e-4f);
  // Face drags do nothing in the editor.
  button(buttonEditMesh).currentOption = 2;
  // With face editing chosen, a press on the same handle must leave draggedFace at -1.
  drawFrame();
  windowProcedure(messageLeftDown, 0, packPoint(x + 41, y + 30));
  EXPECT_EQ(editing.draggedFace, -1);
  windowProcedure(messageLeftUp, 0, packPoint(x + 41, y + 30));
  button(buttonEditMesh).currentOption = 0;
  // Right button: 40 pixels of travel are 10 steps of the drag vector's x part.
  windowProcedure(messageRightDown, 2, packPoint(300, 300));
  windowProcedure(messageMouseMove, 0, packPoint(340, 300));
  drawFrame();
  // Horizontal travel turns angleX here, at one step for every 4 pixels, and leaves angleY alone.
  EXPECT_EQ(viewTransform.angleY, 0);
  EXPECT_EQ(viewTransform.angleX, 10);
  windowProcedure(messageRightUp, 0, packPoint(340, 300));
  EXPECT_EQ(editing.windowDrags.rotateDragAnchor[0], 0);
}

bool finiteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Every ring: four finite vertices 15.15 from its curve point, square, and
// at right angles to the direction to the next point.
void expectRings(int rings, const char* what) {
  const Vec3* P = reinterpret_cast<const Vec3*>(screen.pipeCurvePoints);
  for (int j = 0; j < rings; ++j) {
    // Ring j is centred on P[j] but faces along the step from P[j + 1] to P[j + 2], so the curve
    // must hold at least two points more than there are rings.
    Vec3 d = subtractVec3(P[j + 2], P[j + 1]);
    const float dl = length(d);
    for (int k = 0; k < 4; ++k) {
      const Vec3& v = meshStore.vertexPositions[4 * j + k];
      ASSERT_TRUE(finiteVec(v)) << what << " ring " << j << " vertex " << k;
      const Vec3 o = subtractVec3(v, P[j]);
      ASSERT_NEAR(length(o), pipeTubeRadius, 0.05f) << what << " ring " << j;
      // Coinciding points give no direction, and dividing by their zero distance would spoil the
      // check.
      if (dl > 0) {
        ASSERT_NEAR(dotVec3(o, d) / dl, 0.0f, 0.05f) << what << " ring " << j;
      }
      // Neighbouring corners at right angles make the ring a square. Against a radius squared of
      // about 230, a tolerance of 1 is roughly a quarter of a degree.
      const Vec3 next = subtractVec3(meshStore.vertexPositions[4 * j + (k + 1) % 4], P[j]);
      ASSERT_NEAR(dotVec3(o, next), 0.0f, 1.0f) << what << " ring " << j;
    }
  }
}

TEST_F(LongPipeTest, TubeCountsAndRingsFollowTheCurve) {
  struct Case {
    // The rings number one segment's samples fewer than the curve points: 8 Bezier segments give
    // 96 - 12 = 84, and 11 segments as B-spline give 31 * 16 - 16 = 480.
    int option, basis, samples, rings;
  } cases[] = {{2, 0, 12, 84}, {2, 1, 12, 252}, {0, 0, 4, 4}, {3, 1, 16, 480}};
  for (const Case& c : cases) {
    useSegments(c.option, c.basis);
    // The sample count must be set before pipeEditFrame, because that call samples the curve.
    actionSettings.pipeSamplesPerSegment = c.samples;
    fitMeshToUnitCube(pipeCurve.controlPoints, pipeControlPointTotal());
    pipeEditFrame();
    buildPipeTube(meshStore, editorPipeCurve());
    EXPECT_EQ(meshStore.vertexCount, 4 * c.rings);
    // Each band has four sides of two triangles, and there are two bands fewer than rings: 84
    // rings give 82 * 8 = 656 faces.
    EXPECT_EQ(meshStore.faceCount, 8 * (c.rings - 2));
    for (int32_t f = 0; f < meshStore.faceCount; ++f) {
      const Face& face = meshStore.faceVertices[f];
      ASSERT_TRUE(face.a >= 0 && face.b >= 0 && face.c >= 0 && face.a < meshStore.vertexCount && face.b < meshStore.vertexCount &&
                  face.c < meshStore.vertexCount);
    }
    expectRings(c.rings, "circle");
  }
  // The first band, as laid out.
  EXPECT_EQ(meshStore.faceVertices[0].a, 0);
  EXPECT_EQ(meshStore.faceVertices[0].b, 1);
  EXPECT_EQ(meshStore.faceVertices[0].c, 4);
  EXPECT_EQ(meshStore.faceVertices[1].a, 5);
  // Faces 6 and 7 are the fourth side, which wraps from corner 3 back to corner 0 and closes the
  // tube.
  EXPECT_EQ(meshStore.faceVertices[6].a, 3);
  EXPECT_EQ(meshStore.faceVertices[6].c, 7);
  EXPECT_EQ(meshStore.faceVertices[7].a, 0);
  EXPECT_EQ(meshStore.faceVertices[7].c, 3);
}

TEST_F(LongPipeTest, StraightPiecesGiveNoNotANumber) {
  useSegments(1, 0);  // 13 control points
  const int n = pipeControlPointTotal();
  struct Shape {
    const char* what;
    bool straightAll;
  } shapes[] = {{"all on one line", true}, {"a straight middle", false}};
  for (const Shape& shape : shapes) {
    for (int i = 0; i < n; ++i) {
      const float s = (float)i / (float)(n - 1);
      pipeCurve.controlPoints[i] = {2.0f * s - 1.0f, 0.5f * s, 0.0f};
      // Lifting only points 0 to 2 and 10 to 12 leaves 3 to 9 on the line, so the second and third
      // Bezier segments are straight while the first and last bend.
      if (!shape.straightAll && (i < 3 || i > 9)) pipeCurve.controlPoints[i].z = 0.3f * std::sin((float)i);
    }
    pipeEditFrame();
    buildPipeTube(meshStore, editorPipeCurve());
    const int rings = meshStore.vertexCount / 4;
    // 4 segments of 12 samples are 48 points, less 12 leaves 36 rings.
    EXPECT_EQ(rings, 36);
    expectRings(rings, shape.what);
  }
  // Coinciding points (every control point alike) still give finite vertices.
  for (int i = 0; i < n; ++i) pipeCurve.controlPoints[i] = {0.1f, 0.1f, 0.1f};
  pipeEditFrame();
  buildPipeTube(meshStore, editorPipeCurve());
  // Only finiteness is checked, since a curve shrunk to one point has no direction for a ring to
  // stand across.
  for (int32_t v = 0; v < meshStore.vertexCount; ++v) ASSERT_TRUE(finiteVec(meshStore.vertexPositions[v])) << v;
}

TEST_F(LongPipeTest, AxisRotationTurnsAboutTheAxis) {
  // About z by a quarter turn: x goes to y.
  float m[9];
  // The sine comes before the cosine, so 1 and 0 mean a quarter turn.
  axisRotationMatrix({0, 0, 1}, 1.0L, 0.0L, m);
  const Vec3 x[2] = {{1, 0, 0}, {0, 0, 0}};
  Vec3 out[2];
  transformPoints(x, out, 1, m);
  EXPECT_NEAR(out[0].x, 0.0f, 1e-7f);
  EXPECT_NEAR(out[0].y, 1.0f, 1e-7f);
  // The axis itself stays.
  const float a = 1.0f / std::sqrt(3.0f);
  // The axis has unit length: three components of 1/sqrt(3) have squares that sum to 1.
  axisRotationMatrix({a, a, a}, std::sin(0.7L), std::cos(0.7L), m);
  const Vec3 axis[2] = {{a, a, a}, {0, 0, 0}};
  transformPoints(axis, out, 1, m);
  EXPECT_NEAR(out[0].x, a, 1e-6f);
  EXPECT_NEAR(out[0].z, a, 1e-6f);
}

// The editor through the program, as a user clicks it: on, off, build.
ProgramRun runPipeScript(const std::string& script) {
  return runProgram(programBaseline,
                    {"--headless", "--screen", "1366x768", "--script", "-", std::string(sourceDir) + "/samples/torus.3ds"},
                    script);
}

std::vector<std::string> statsLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t at = 0;
  while ((at = out.find("stats ", at)) != std::string::npos) {
    const size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    // Searching on from the line's end avoids a second match within it. If the last line has no
    // newline, end is npos, substr takes the rest and the next search stops the loop.
    at = end;
  }
  return lines;
}

TEST(LongPipeScript, EditCalcAndOffThroughTheProgram) {
  // The six stats commands report, in order, the loaded mesh, the Bezier editor, its tube, the
  // B-spline editor, its tube and the mesh after switching off.
  const std::string script =
      "frames 1\nstats\n"
      "set \"Lp segs cn\" 2\n"  // lays the ring for 8 segments
      "set \"Long pipe\" 1\nframes 2\nstats\n"
      "set \"Long pipe\" 2\nframes 1\nstats\n"
      "set \"Lp Bez/Bsp\" 1\nset \"Long pipe\" 1\nframes 2\nstats\n"
      "set \"Long pipe\" 2\nframes 1\nstats\n"
      "set \"Long pipe\" 0\nframes 1\nstats\n";
  const ProgramRun run = runPipeScript(script);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = statsLines(run.out);
  // This has to stop the test on failure, because the lines are indexed below.
  ASSERT_EQ(lines.size(), 6u) << run.out << run.err;
  // The space after the number keeps faces=3 from also matching a longer count such as 30.
  EXPECT_NE(lines[1].find("vertices=96 faces=3 "), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("vertices=336 faces=656 "), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("vertices=264 faces=3 "), std::string::npos) << lines[3];
  // 252 rings give 252 * 4 = 1008 vertices and 250 * 8 = 2000 faces.
  EXPECT_NE(lines[4].find("vertices=1008 faces=2000 "), std::string::npos) << lines[4];
  EXPECT_EQ(lines[5], lines[0]);  // "off" brings back the loaded mesh
}

}  // namespace
