#include "mesh/bezier_state.h"

Vec3* bezierControlPoints = nullptr;
Vec3* bezierScreenPoints = nullptr;
int32_t bezierControlPointCount = 0;
