// The current Bezier object: its control points (a working copy of the
// published ones, fitted to the unit cube and editable), its patch table and
// the control points' screen positions as the frame transforms them. They
// describe the surface chosen last on `bezier sr.` and are read while that
// button is not "off".
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

enum BezierSurface { bezierTeapot = 1, bezierTeacup = 2, bezierTeaspoon = 3 };  // the options of `bezier sr.`

extern Vec3* bezierControlPoints;    // model space, fitted; null before the first surface
extern Vec3* bezierScreenPoints;     // view space plus the viewport centre
extern int32_t bezierControlPointCount;
extern const uint16_t* bezierPatchIndices;  // 16 0-based control-point numbers per patch
extern int32_t bezierPatchCount;
extern BezierSurface bezierSurface;  // the surface the data above belongs to

// Makes `surface` the current Bezier data: its published control points
// copied into the working array (earlier edits and fitting are dropped), its
// patch table and counts.
void selectBezierSurface(BezierSurface surface);
