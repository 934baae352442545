// The current Bezier object: its control points (a working copy of the
// published ones, fitted to the unit cube and editable), its patch table and
// the control points' screen positions as the frame transforms them. They
// describe the surface chosen last on `bezier sr.` and are read while that
// button is not "off".
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

enum BezierSurface { bezierTeapot = 1, bezierTeacup = 2, bezierTeaspoon = 3 };  // the options of `bezier sr.`

struct BezierState {
  Vec3* bezierControlPoints = nullptr;  // model space, fitted; null before the first surface
  Vec3* bezierScreenPoints = nullptr;   // view space plus the viewport centre
  int32_t bezierControlPointCount = 0;
  const uint16_t* bezierPatchIndices = nullptr;  // 16 0-based control-point numbers per patch
  int32_t bezierPatchCount = 0;
  BezierSurface bezierSurface = bezierTeapot;  // the surface the data above belongs to
};

// Written by selectBezierSurface and the control-point drag; the screen
// points by the frame's transform.
extern BezierState bezier;

// Makes `surface` the Bezier data of STATE: its published control points
// copied into the working array (earlier edits and fitting are dropped), its
// patch table and counts.
// The working control points live in this module's one array, which STATE
// is pointed at.
void selectBezierSurface(BezierState& state, BezierSurface surface);
