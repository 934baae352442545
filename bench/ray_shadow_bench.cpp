// Mode 22's one-time picture (renderFrame, wall clock: pre-pass, shadow tree,
// four shading workers) on closed UV spheres of about 1,000, 100,000 and
// 1,000,000 faces in the viewport of a 1918 x 1080 desktop (1488 x 980
// pixels) at the start-up zoom and lights; the same picture with the plain
// scan of all faces for the smallest sphere; spheres of about 20,000 and
// 100,000 faces with and without 300 not-a-number vertices; and the tree
// build alone. The
// core count is in the context lines (bench_main.cpp) and in each row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "mesh/mesh_store.h"
#include "meshops/prepare_mesh.h"
#include "platform/platform.h"
#include "render/advanced/ray_shadow_span.h"
#include "render/frame_driver.h"
#include "render/lights.h"
#include "render/frame_stages.h"
#include "render/startup_images.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/settings.h"

namespace {

// Range 0: faces; range 1: 1 for the plain scan.
void rayShadowPicture(benchmark::State& state) {
  setUpBenchScreen();
  installBenchSphere((int)state.range(0));
  button(buttonDrawModel).currentOption = 22;
  RenderSettings settings = currentRenderSettings();
  settings.rayShadowPlainScan = state.range(1) != 0;
  for (auto _ : state) {
    renderFrame(meshStore, settings);
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = meshStore.faceCount;
  state.counters["cores"] = platformProcessorCount();
}

BENCHMARK(rayShadowPicture)
    ->ArgNames({"faces", "plainScan"})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Range 0: faces; range 1: vertices made not-a-number (spread evenly over
// the sphere). Their faces are not drawn and cannot block a light; the
// picture should cost about what the clean sphere's does.
void rayShadowPictureWithBrokenVertices(benchmark::State& state) {
  setUpBenchScreen();
  installBenchSphere((int)state.range(0));
  const int32_t broken = (int32_t)state.range(1);
  for (int32_t k = 0; k < broken; ++k)
    meshStore.vertexPositions[(int64_t)meshStore.vertexCount * (2 * k + 1) / (2 * broken)].x = std::nanf("");
  prepareMesh(meshStore, false, texProjectionSetting());
  button(buttonDrawModel).currentOption = 22;
  for (auto _ : state) {
    renderFrame(meshStore, currentRenderSettings());
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = meshStore.faceCount;
  state.counters["broken"] = broken;
  state.counters["cores"] = platformProcessorCount();
  // The next benchmark builds its sphere afresh.
  releaseMeshStore(meshStoreWhole);
  meshStore.vertexCount = meshStore.faceCount = 0;
}

BENCHMARK(rayShadowPictureWithBrokenVertices)
    ->ArgNames({"faces", "broken"})
    ->Args({19800, 0})
    ->Args({19800, 300})
    ->Args({99456, 0})
    ->Args({99456, 300})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The tree build alone, on the view arrays of one picture.
void rayShadowTreeBuild(benchmark::State& state) {
  setUpBenchScreen();
  installBenchSphere((int)state.range(0));
  button(buttonDrawModel).currentOption = 22;
  renderFrame(meshStore, currentRenderSettings());
  for (auto _ : state) {
    buildRayShadowTree(rayShadowScene(meshStore, sceneLights.positions));
    benchmark::ClobberMemory();
  }
  finishRayShadowTree();
  state.counters["faces"] = meshStore.faceCount;
}

BENCHMARK(rayShadowTreeBuild)->ArgNames({"faces"})->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
