// Shared set-up of the frame benchmarks: the screen of a 1918 x 1080 desktop
// (a 1488 x 980 viewport) with the start-up images, and a UV sphere as the
// current mesh.
#pragma once

#include <benchmark/benchmark.h>

#include "render/frame_driver.h"

// Once per run: metrics, buffers, button table, zoom, lights and images.
void setUpBenchScreen();
// About faceTarget faces (rings x segments quads of two triangles), prepared.
// Recognised by its counts when it already is the mesh, since the benchmarks
// share it.
void installBenchSphere(int faceTarget);
// Renders frames as the frame loop does (one angle step about y between
// them) and reports, besides the time per frame, the milliseconds per frame
// of each stage: clear_ms, transform_ms, prepass_ms, raster_ms, overlay_ms.
void runTimedFrames(benchmark::State& state);
