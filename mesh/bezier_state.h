// The Bezier object's control points as the frame transforms them.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

extern Vec3* bezierControlPoints;    // model space, fitted
extern Vec3* bezierScreenPoints;     // view space plus the viewport centre
extern int32_t bezierControlPointCount;
