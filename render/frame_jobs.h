// What a frame is drawn from, and the fan-out of its stages' workers. The
// frame driver hands one FrameInput to every stage; a stage that spreads its
// work over workers passes it on to each of them.
#pragma once

#include "mesh/mesh_store.h"
#include "render/render_settings.h"

// The mesh (its arrays are read, and its view arrays written by the
// transform stage) and the settings of the frame being drawn.
struct FrameInput {
  const MeshStore& mesh;
  const RenderSettings& settings;
  // The raster stage's workers clear their own part of the picture and depth
  // buffers before drawing it (the band workers their rows, strip by strip;
  // the quadrant workers of the modes without a depth pre-pass their
  // quadrant); the frame driver has not.
  bool rasterClears = false;
  // Modes 4 and 8: the slope table of bumpMap (render/bump_slopes.h), made
  // on the frame's thread before the raster stage starts its workers.
  const uint32_t* bumpSlopes = nullptr;
};

// The job of one of a stage's workers.
typedef void (*FrameJob)(const FrameInput& input, int workerIndex);

// Runs job(input, 0) .. job(input, n-1) on n workers (n = 2 or 4) and
// returns when all have returned. From the frame's thread only: one frame
// fan-out runs at a time.
void runFrameJob(FrameJob job, const FrameInput& input, int workerCount);
// Runs jobA(input, 0) and jobB(input, 1) on the pinned pair, side by side.
void runFrameJobPair(FrameJob jobA, FrameJob jobB, const FrameInput& input);
