// The raster stage's job: worker i draws every face (edge, vertex) of the
// mesh into its own screen region with the current mode's rasterizer.
#pragma once

void rasterizeRegion(int workerIndex);
