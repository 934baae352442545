// Frame time (renderFrame, wall clock) of the classic render modes, the line
// modes (9, 11, 12, 13) and the node mode (14) on closed UV spheres of about
// 1,000, 100,000 and 1,000,000 faces, in the viewport of a 1918 x 1080
// desktop (1488 x 980 pixels) at the start-up zoom. The sphere turns one
// angle step about y between frames, as the frame loop turns it; each row
// also gives the milliseconds per frame of each stage (modes 0-8 and 10
// clear their bands in the raster stage, so their clear_ms is about 0).
// The core count is in the context lines (bench_main.cpp) and in each row.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "render/frame_driver.h"
#include "render/startup_images.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/settings.h"

namespace {

void frameTime(benchmark::State& state) {
  setUpBenchScreen();
  const int faces = (int)state.range(0), mode = (int)state.range(1);
  installBenchSphere(faces);
  button(buttonDrawModel).currentOption = (uint8_t)mode;
  runTimedFrames(state);
  state.counters["faces"] = meshStore.faceCount;
  state.counters["cores"] = platformProcessorCount();
}

void frameArguments(benchmark::internal::Benchmark* b) {
  for (int faces : {1000, 100000, 1000000})
    for (int mode = 0; mode <= 14; ++mode) b->Args({faces, mode});
  b->ArgNames({"faces", "mode"});
}

BENCHMARK(frameTime)->Apply(frameArguments)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
