// Frame time (renderFrame, wall clock) of the per-pixel lit modes 15 to 21 on
// closed UV spheres of about 1,000, 100,000 and 1,000,000 faces, in the
// viewport of a 1918 x 1080 desktop (1488 x 980 pixels) at the start-up zoom.
// The sphere turns one angle step about y between frames, as the frame loop
// turns it; each row also gives the milliseconds per frame of each stage
// (modes 15, 16 and 21 clear their quadrants in the raster stage, so their
// clear_ms is about 0).
// The core count is in the context lines (bench_main.cpp) and in each row.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "render/advanced/phong.h"
#include "render/frame_driver.h"
#include "render/frame_stages.h"
#include "render/render_settings.h"
#include "render/startup_images.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/settings.h"

namespace {

void advancedFrameTime(benchmark::State& state) {
  setUpBenchScreen();
  const int faces = (int)state.range(0), mode = (int)state.range(1);
  installBenchSphere(faces);
  button(buttonDrawModel).currentOption = (uint8_t)mode;
  runTimedFrames(state);
  state.counters["faces"] = meshStore.faceCount;
  state.counters["cores"] = platformProcessorCount();
}

void advancedFrameArguments(benchmark::internal::Benchmark* b) {
  for (int faces : {1000, 100000, 1000000})
    for (int mode = 15; mode <= 21; ++mode) b->Args({faces, mode});
  b->ArgNames({"faces", "mode"});
}

// The raster stage's work alone, all four quadrants one after another on the
// calling thread (with the pre-pass of modes 17 to 19), on one frame's view
// arrays: the cost that the four workers share, free of how busy the
// machine's other cores are.
void advancedRasterWork(benchmark::State& state) {
  setUpBenchScreen();
  const int faces = (int)state.range(0), mode = (int)state.range(1);
  installBenchSphere(faces);
  button(buttonDrawModel).currentOption = (uint8_t)mode;
  renderFrame(meshStore, currentRenderSettings());
  const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
  const RenderSettings settings = currentRenderSettings();
  const FrameInput input{meshStore, settings};
  for (auto _ : state) {
    fillWords(screen.frameBuffer, pixels, mode >= 21 ? 0xFFFFFFFFu : 0u);
    fillWords(screen.depthBuffer, mode == 19 ? pixels * 4 : pixels, farDepthFloatBits);
    if (mode >= 17 && mode <= 19) drawDepthPrePass(input);
    for (int q = 0; q < 4; ++q) rasterizeQuadrantModes(input, q);
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = meshStore.faceCount;
}

void rasterWorkArguments(benchmark::internal::Benchmark* b) {
  for (int faces : {1000, 100000, 1000000})
    for (int mode : {15, 16, 17, 18, 19, 21}) b->Args({faces, mode});
  b->ArgNames({"faces", "mode"});
}

BENCHMARK(advancedRasterWork)->Apply(rasterWorkArguments)->Unit(benchmark::kMillisecond)->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(advancedFrameTime)->Apply(advancedFrameArguments)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
