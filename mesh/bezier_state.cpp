// The current Bezier object's state: working control points, screen points and
// the patch table of the surface chosen last.
#include "mesh/bezier_state.h"

#include "mesh/bezier_data.h"

namespace {
// Two spare records after the largest set: vector code loads 16 bytes from
// the last 12-byte record.
Vec3 controlPointStorage[maxBezierControlPoints + 2];
Vec3 screenPointStorage[maxBezierControlPoints + 2];
}  // namespace

BezierState bezier = {nullptr, screenPointStorage, 0, nullptr, 0, bezierTeapot};

void selectBezierSurface(BezierState& state, BezierSurface surface) {
  const float* published = teapotControlPoints;
  int32_t points = teapotControlPointCount, patches = teapotPatchCount, offset = teapotPatchOffset;
  if (surface == bezierTeacup) {
    published = teacupControlPoints;
    points = teacupControlPointCount;
    patches = teacupPatchCount;
    offset = teacupPatchOffset;
  } else if (surface == bezierTeaspoon) {
    published = teaspoonControlPoints;
    points = teaspoonControlPointCount;
    patches = teaspoonPatchCount;
    offset = teaspoonPatchOffset;
  }
  for (int32_t i = 0; i < points; ++i)
    controlPointStorage[i] = {published[3 * i], published[3 * i + 1], published[3 * i + 2]};
  state.bezierControlPoints = controlPointStorage;
  state.bezierControlPointCount = points;
  state.bezierPatchIndices = bezierPatchTable() + offset;
  state.bezierPatchCount = patches;
  state.bezierSurface = surface;
}
