// The Bezier control net: per patch the three segments of each of its four
// rows and the twelve column segments between rows, in green, from the
// control points' screen positions rounded to the nearest pixel (a segment
// with an end outside the frame window is left out); and a yellow pick
// handle at every control point, its index as the id. A point shared by
// several patches is drawn once per use, the same each time.
#include <cmath>

#include "mesh/bezier_state.h"
#include "render/advanced/draw_line.h"
#include "render/advanced/normal_overlays.h"
#include "render/pick_buffer.h"
#include "render/pick_buffer.h"
#include "render/screen.h"

namespace {

constexpr uint32_t netGreen = 0x00FF00;

void drawSegment(uint16_t from, uint16_t to) {
  const Vec3& a = bezierScreenPoints[from];
  const Vec3& b = bezierScreenPoints[to];
  drawLine((int32_t)lrintf(a.x), (int32_t)lrintf(a.y), (int32_t)lrintf(b.x), (int32_t)lrintf(b.y), netGreen,
           frameBuffer, viewWidth, 0, 0, viewWidth, viewHeight);
}

}  // namespace

void drawControlNet(const uint16_t* i) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) drawSegment(i[4 * r + c], i[4 * r + c + 1]);
  for (int k = 0; k < 12; ++k) drawSegment(i[k], i[k + 4]);
}

void drawControlPoints(const uint16_t* patchIndices, int32_t patchCount) {
  for (int32_t k = 0; k < 16 * patchCount; ++k) {
    const Vec3& p = bezierScreenPoints[patchIndices[k]];
    drawHandle(p.x, p.y, handleYellow, patchIndices[k]);
  }
}
