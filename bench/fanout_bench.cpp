// What a fan-out costs before any work: waking the pinned pair, or two or
// four quadrant workers, on empty jobs and waiting for them. Each frame pays
// this once per stage it fans out, so a rise here shows in every mode's
// frame at small meshes. The gap (microseconds spent on the calling thread
// between fan-outs) lets the workers park, as they do between a frame's
// stages; gap 0 is back-to-back fan-outs.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/worker_fanout.h"
#include "platform/platform.h"

namespace {

void emptyJob(int) {}

void waitOnThisThread(int microseconds) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(microseconds)) {
  }
}

void emptyFanOut(benchmark::State& state) {
  const int workers = (int)state.range(0), gap = (int)state.range(1);
  startWorkerPool();
  for (auto _ : state) {
    state.PauseTiming();
    waitOnThisThread(gap);
    state.ResumeTiming();
    if (workers == 0)
      runPairOnWorkers(emptyJob, emptyJob);
    else
      runOnWorkers(emptyJob, workers);
  }
  state.counters["cores"] = platformProcessorCount();
}

// Workers 0: the pinned pair; 2 and 4: the quadrant workers.
BENCHMARK(emptyFanOut)
    ->ArgsProduct({{0, 2, 4}, {0, 100}})
    ->ArgNames({"workers", "gap_us"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
