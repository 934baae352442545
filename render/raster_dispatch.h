// The raster stage's job: worker i draws every face (edge, vertex) of the
// mesh into its own screen region with the current mode's rasterizer.
#pragma once

#include "render/frame_jobs.h"

void rasterizeRegion(const FrameInput& input, int workerIndex);
