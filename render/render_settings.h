// The settings a frame is drawn with: a plain record the shell fills from
// the panel buttons and the editing state before every frame, so that the
// renderer reads no button.
#pragma once

#include <cstdint>

// What the viewport shows of an edit in progress.
struct DragDisplay {
  // Element drag: vertex and edge hold 1 + the index, face the face index
  // itself; -1 = none. The dragged element's view positions move by
  // current - start (viewport points).
  int32_t vertex = -1, face = -1, edge = -1;
  int16_t start[2] = {0, 0};
  int16_t current[2] = {0, 0};
  // Bezier control point shown moved by point - pointStart (client points;
  // both equal while no control point is dragged). An index at or past the
  // control point count moves none.
  uint16_t controlPoint = 0;
  int16_t pointStart[2] = {0, 0};
  int16_t point[2] = {0, 0};
};

// The placement of the merged mesh, as the four placement-editor markers.
struct MergedPlacement {
  int16_t offsetXY[2] = {200, 200};  // marker 1, rest (200, 200)
  int16_t offsetZ = 200;             // marker 2, rest 200
  int16_t scale = 200;               // marker 3, rest 200
  int16_t rotation[2] = {400, -10};  // marker 4
};

// Which normals the overlays draw.
enum NormalLines { normalLinesOff = 0, normalLinesFaces = 1, normalLinesVertices = 2 };

struct RenderSettings {
  int mode = 18;              // render mode 0 .. 22
  bool culling = true;        // faces turned away are not drawn
  bool motionBlur = false;    // the picture is faded instead of cleared
  bool bezierObject = false;  // a Bezier surface is the current object (its control points are transformed)
  bool controlNet = false;    // the control net and its handles are drawn (Bezier object, editing on)
  int normalLines = normalLinesOff;
  bool collidedEdges = false;  // collided edges marked
  bool chunkMarkers = false;   // chunk markers drawn
  bool targetArea = false;     // the target area's rectangle and corner handles drawn
  DragDisplay drag;
  MergedPlacement placement;
  bool rayShadowPlainScan = false;  // mode 22 scans all faces for its shadows even with a tree (benchmarks)
  bool bandStrips = true;           // modes 0-8 and 10 clear and draw each band strip by strip (off: whole bands)
};
