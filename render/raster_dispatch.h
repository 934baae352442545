// The raster stage's job: worker i draws every face (edge, vertex) of the
// mesh into its own screen region with the current mode's rasterizer.
#pragma once

#include "mesh/mesh_store.h"
#include "render/frame_jobs.h"

void rasterizeRegion(const FrameInput& input, int workerIndex);

// Modes 0-8 and 10: each band worker converts every vertex's view position
// once per frame into a corner (pixel point, depth word) of its own, in a
// block taken here, on the frame's thread, before the workers start, and
// kept across frames while the mesh's vertices fit. When it cannot be had
// the workers convert the corners face by face: the same values, so the
// same picture. The block is given back when the frame needs none.
void takeBandCorners(const MeshStore& mesh);
void releaseBandCorners();
