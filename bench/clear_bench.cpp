// The two per-frame clears of the viewport (picture and depth buffer, 1488 x
// 980 cells each) with fillWords, on the calling thread: the floor that every
// frame pays before any drawing.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "platform/platform.h"
#include "core/fill_words.h"
#include "render/screen.h"

namespace {

void clearPictureAndDepth(benchmark::State& state) {
  setUpBenchScreen();
  const size_t pixels = (size_t)screen.viewWidth * screen.viewHeight;
  const uint32_t depthValue = (uint32_t)state.range(0);
  for (auto _ : state) {
    fillWords(screen.frameBuffer, pixels, 0);
    fillWords(screen.depthBuffer, pixels, depthValue);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pixels * 8);
  state.counters["cores"] = platformProcessorCount();
}

// 0x13880000: the fixed-point far depth; 0x476A601A: the float far depth.
BENCHMARK(clearPictureAndDepth)->Arg(0x13880000)->Arg(0x476A601A)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
