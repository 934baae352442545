// The pipe editor. Control points 0 .. N - 1 (N = 3 segments + 1) shape a
// piecewise cubic curve: Bezier segments sharing their end points (segment s
// uses points 3s .. 3s + 3) or uniform B-spline segments (segment s uses
// points s .. s + 3). Each editor frame transforms the points to the screen,
// applies a handle drag in progress, samples the curve four parameters at a
// time and draws it as white dots, the control polygon in green and one
// yellow handle per control point.
#include "shell/long_pipe.h"

#include <immintrin.h>

#include <cmath>

#include "render/advanced/draw_line.h"
#include "render/transform.h"
#include "core/vecmath.h"
#include "shell/buttons.h"
#include "shell/editing_state.h"
#include "shell/editing_tools.h"
#include "render/pick_buffer.h"
#include "render/screen.h"
#include "shell/settings.h"

PipeCurve pipeCurve;

namespace {

constexpr int32_t segmentCounts[4] = {2, 4, 8, 11};
constexpr uint32_t curveWhite = 0xFFFFFF;
constexpr uint32_t polygonGreen = 0x00FF00;

// w0 .. w3 of the cubic Bezier basis at four parameters.
void bezierWeights4(__m128 t, __m128 w[4]) {
  const __m128 three = _mm_set1_ps(3.0f);
  const __m128 s = _mm_sub_ps(_mm_set1_ps(1.0f), t);
  w[0] = _mm_mul_ps(_mm_mul_ps(s, s), s);
  w[1] = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(three, t), s), s);
  w[2] = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(three, t), t), s);
  w[3] = _mm_mul_ps(_mm_mul_ps(t, t), t);
}

// w0 .. w3 of the uniform cubic B-spline basis at four parameters.
void bsplineWeights4(__m128 t, __m128 w[4]) {
  const __m128 k = _mm_set1_ps(0.16666667f);
  const __m128 one = _mm_set1_ps(1.0f), three = _mm_set1_ps(3.0f);
  const __m128 t2 = _mm_mul_ps(t, t), t3 = _mm_mul_ps(t2, t);
  const __m128 t2x3 = _mm_mul_ps(three, t2), t3x3 = _mm_mul_ps(three, t3);
  w[0] = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_sub_ps(one, _mm_mul_ps(three, t)), t2x3), t3), k);
  w[1] = _mm_mul_ps(_mm_add_ps(_mm_sub_ps(_mm_set1_ps(4.0f), _mm_mul_ps(_mm_set1_ps(6.0f), t2)), t3x3), k);
  w[2] = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_add_ps(one, _mm_mul_ps(three, t)), t2x3), t3x3), k);
  w[3] = _mm_mul_ps(t3, k);
}

void toArrays(const __m128 w[4], float out[4][4]) {
  for (int i = 0; i < 4; ++i) _mm_storeu_ps(out[i], w[i]);
}

// One coordinate of four curve points: ((q0 w0 + q1 w1) + q2 w2) + q3 w3.
__m128 blend(float q0, float q1, float q2, float q3, const __m128 w[4]) {
  __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(q0), w[0]), _mm_mul_ps(_mm_set1_ps(q1), w[1]));
  sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(q2), w[2]));
  return _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(q3), w[3]));
}

bool insideView(int32_t x, int32_t y) { return x >= 0 && x < screen.viewWidth && y >= 0 && y < screen.viewHeight; }

void drawCurveDots(const Vec3* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = (int32_t)lrintf(points[i].x), y = (int32_t)lrintf(points[i].y);
    if (insideView(x, y)) screen.frameBuffer[(size_t)y * screen.viewWidth + x] = curveWhite;
  }
}

void drawPipeControlPolygon() {
  const int32_t n = pipeControlPointTotal();
  for (int32_t i = 0; i + 1 < n; ++i) {
    const int32_t x1 = (int32_t)lrintf(pipeCurve.screenPoints[i].x), y1 = (int32_t)lrintf(pipeCurve.screenPoints[i].y);
    const int32_t x2 = (int32_t)lrintf(pipeCurve.screenPoints[i + 1].x), y2 = (int32_t)lrintf(pipeCurve.screenPoints[i + 1].y);
    if (!insideView(x1, y1) || !insideView(x2, y2)) continue;
    drawLine(x1, y1, x2, y2, polygonGreen, screen.frameBuffer, screen.viewWidth, 0, 0, screen.viewWidth, screen.viewHeight);
  }
}

void drawPipeHandles() {
  const int32_t n = pipeControlPointTotal();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = (int32_t)lrintf(pipeCurve.screenPoints[i].x), y = (int32_t)lrintf(pipeCurve.screenPoints[i].y);
    if (x >= 4 && x < screen.viewWidth - 4 && y >= 4 && y < screen.viewHeight - 4) paintHandle(x, y, handleYellow, i);
  }
}

}  // namespace

int32_t pipeControlPointTotal() { return 3 * pipeCurve.segmentCount + 1; }

int32_t pipeCurveSegments(PipeBasis basis) {
  return basis == pipeBezier ? pipeCurve.segmentCount : 3 * pipeCurve.segmentCount - 2;
}

PipeBasis pipeBasis() { return buttonOption(buttonPipeCurveKind) == 0 ? pipeBezier : pipeBSpline; }

void placePipeRing() {
  pipeCurve.segmentCount = segmentCounts[buttonOption(buttonPipeSegments) & 3];
  const int32_t n = pipeControlPointTotal();
  const long double step = 3.14159265358979323846264338327950288L / (long double)(n / 2);
  for (int32_t k = 0; k < n; ++k) {
    const long double angle = (long double)k * step;
    pipeCurve.controlPoints[k + 1] = {(float)cosl(angle), (float)sinl(angle), 0.0f};
  }
}

void bezierWeights(const float t[4], float w[4][4]) {
  __m128 v[4];
  bezierWeights4(_mm_loadu_ps(t), v);
  toArrays(v, w);
}

void bsplineWeights(const float t[4], float w[4][4]) {
  __m128 v[4];
  bsplineWeights4(_mm_loadu_ps(t), v);
  toArrays(v, w);
}

void samplePipeCurve(int32_t n, int32_t segments, const Vec3* P, Vec3* out, PipeBasis basis) {
  const float r = approxReciprocal1((float)n);
  const __m128 start = _mm_set_ps(4.0f * r, 3.0f * r, 2.0f * r, r), step = _mm_set1_ps(4.0f * r);
  for (int32_t s = 0; s < segments; ++s) {
    const Vec3* q = P + (basis == pipeBezier ? 3 * s : s);
    __m128 t = start;
    for (int32_t i = 0; i < n / 4; ++i) {
      __m128 w[4];
      if (basis == pipeBezier)
        bezierWeights4(t, w);
      else
        bsplineWeights4(t, w);
      alignas(16) float x[4], y[4], z[4];
      _mm_store_ps(x, blend(q[0].x, q[1].x, q[2].x, q[3].x, w));
      _mm_store_ps(y, blend(q[0].y, q[1].y, q[2].y, q[3].y, w));
      _mm_store_ps(z, blend(q[0].z, q[1].z, q[2].z, q[3].z, w));
      for (int k = 0; k < 4; ++k) *out++ = {x[k], y[k], z[k]};
      t = _mm_add_ps(t, step);
    }
  }
}

PipeTubeCurve editorPipeCurve() {
  return {reinterpret_cast<const Vec3*>(screen.pipeCurvePoints), pipeCurveSegments(pipeBasis()),
          actionSettings.pipeSamplesPerSegment};
}

void transformPipeControlPoints() {
  buildRotationMatrix(viewTransform.angleX, viewTransform.angleY, viewTransform.angleZ, viewTransform.rotationMatrix);
  for (int i = 0; i < 9; ++i) viewTransform.viewMatrix[i] = viewTransform.rotationMatrix[i];
  scaleMatrix3(viewTransform.viewMatrix, viewTransform.zoom);
  const int32_t n = pipeControlPointTotal();
  transformPoints(pipeCurve.controlPoints, pipeCurve.screenPoints, n, viewTransform.viewMatrix);
  const float cx = (float)screen.viewCenter[0], cy = (float)screen.viewCenter[1];
  for (int32_t i = 0; i < n; ++i) {
    pipeCurve.screenPoints[i].x += cx;
    pipeCurve.screenPoints[i].y += cy;
  }
}


void pipeEditFrame() {
  transformPipeControlPoints();
  if (editing.draggedVertex >= 1 && editing.draggedVertex <= pipeControlPointTotal()) {
    pipeCurve.screenPoints[editing.draggedVertex - 1].x += (float)(editing.dragCurrentPoint[0] - editing.dragStartPoint[0]);
    pipeCurve.screenPoints[editing.draggedVertex - 1].y += (float)(editing.dragCurrentPoint[1] - editing.dragStartPoint[1]);
  }
  const PipeBasis basis = pipeBasis();
  const int32_t segments = pipeCurveSegments(basis);
  Vec3* curve = reinterpret_cast<Vec3*>(screen.pipeCurvePoints);
  samplePipeCurve(actionSettings.pipeSamplesPerSegment, segments, pipeCurve.screenPoints, curve, basis);
  // The counts the statistics report while the editor runs. They are kept
  // apart from vertexCount and faceCount, which go on describing the mesh
  // arrays: an operation, undo step or save during the editor must see a
  // mesh whose counts match its arrays.
  pipeCurve.vertexCount = actionSettings.pipeSamplesPerSegment * segments;
  pipeCurve.faceCount = 3;
  fillWords(screen.frameBuffer, (size_t)screen.viewWidth * screen.viewHeight, 0);
  drawCurveDots(curve, actionSettings.pipeSamplesPerSegment * segments);
  drawPipeControlPolygon();
  clearPickBuffer();
  drawPipeHandles();
}
