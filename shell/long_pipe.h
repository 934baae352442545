// The long pipe: a curve editor in the viewport (a chain of control points
// shaping a piecewise cubic Bezier or uniform B-spline curve) and the tube
// mesh swept along the curve as the editor shows it.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

constexpr int32_t pipeControlPointCapacity = 35;  // N <= 34, and placePipeRing writes index N
constexpr int32_t pipeRingSides = 4;
constexpr float pipeTubeRadius = 15.15f;  // pixels of the editor's view
constexpr Vec3 pipeTemplatePoint = {1.0f, 0.0f, 0.0f};

enum PipeBasis { pipeBezier = 0, pipeBSpline = 1 };  // the options of `Lp Bez/Bsp`

// The pipe editor's curve (written by the functions below and the editing
// drags of the window procedure).
struct PipeCurve {
  int32_t segmentCount = 8;  // 2, 4, 8 or 11 from `Lp segs cn`
  // Model-space control points 0 .. N - 1 in use, N = 3 segmentCount + 1;
  // one spare record so that 16-byte loads of the last point stay inside.
  Vec3 controlPoints[pipeControlPointCapacity + 1];
  // The control points in pixel coordinates (z in view depth), every editor frame.
  Vec3 screenPoints[pipeControlPointCapacity + 1];
  // What the statistics show while the editor runs: the curve's sample
  // count and 3.
  int32_t vertexCount = 0;
  int32_t faceCount = 0;
};
extern PipeCurve pipeCurve;

// N for the current segment count.
int32_t pipeControlPointTotal();
// Curve segments of a basis: S = segments for Bezier, 3 segments - 2 for B-spline.
int32_t pipeCurveSegments(PipeBasis basis);
PipeBasis pipeBasis();  // the current option of `Lp Bez/Bsp`

// Sets pipeCurve.segmentCount from `Lp segs cn` and lays control points 1 .. N on
// the unit circle in steps of pi / (N / 2); point 0 is left alone.
void placePipeRing();

// The four basis weights for four parameter values at once: w[i] lane k is
// weight i at parameter lane k.
void bezierWeights(const float t[4], float w[4][4]);
void bsplineWeights(const float t[4], float w[4][4]);

// Writes segments x n curve points (n a multiple of 4) to `out`: for every
// segment its four control points of P weighted at t = r, 2r, .., n r with r
// the approximate reciprocal of n, four parameters at a time.
void samplePipeCurve(int32_t n, int32_t segments, const Vec3* P, Vec3* out, PipeBasis basis);

// rotationMatrix and viewMatrix from the current angles and zoom, and the N
// control points into pipeCurve.screenPoints.
void transformPipeControlPoints();
// The frame of the pipe editor instead of renderFrame: curve dots, control
// polygon and control-point handles (ids = point numbers) into frameBuffer
// and pickBuffer; vertexCount and faceCount show the curve's counts.
void pipeEditFrame();

// The 3 x 3 rotation about the unit axis a for s = sin(phi), c = cos(phi),
// computed at extended precision and stored as floats.
void axisRotationMatrix(const Vec3& a, long double s, long double c, float* matrix);
// A sampled pipe curve: segments x samplesPerSegment points.
struct PipeTubeCurve {
  const Vec3* points;
  int32_t segments;
  int32_t samplesPerSegment;
};
// The curve of the last editor frame (screen.pipeCurvePoints, the current
// basis and samples per segment).
PipeTubeCurve editorPipeCurve();

// Replaces the mesh in MESH by a four-sided tube of radius pipeTubeRadius
// around CURVE; prepareMesh is the caller's.
void buildPipeTube(MeshStore& mesh, const PipeTubeCurve& curve);

