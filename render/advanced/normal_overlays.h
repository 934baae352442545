// Overlays drawn over the finished picture, without depth: normal lines of
// the faces or vertices, and the control net and pick handles of the Bezier
// object being edited.
#pragma once

#include <cstdint>

#include "render/frame_jobs.h"

// One cyan line per face from its centre, 30 pixels per unit of its view
// normal, when both ends lie inside the viewport less 4 pixels.
void drawFaceNormals(const MeshStore& mesh);
// The same per vertex, from its screen position.
void drawVertexNormals(const MeshStore& mesh);
// One patch's control polygon (16 control-point indices, 4 rows of 4) in
// green from bezierScreenPoints.
void drawControlNet(const uint16_t* indices);
// A yellow handle at every control point of every patch, its index as the
// pick id.
void drawControlPoints(const uint16_t* patchIndices, int32_t patchCount);
// The first two overlays of the frame: the normals by `Draw norm.`, then,
// while a Bezier object is shown and `b.der.edit` is "on", pickBuffer set to
// 0, the dragged control point moved by the drag, the control net of every
// patch and the control-point handles.
void drawNormalAndControlNetOverlays(const FrameInput& input);
