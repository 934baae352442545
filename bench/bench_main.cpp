// The one entry of the benchmark program (every bench/*.cpp registers its
// benchmarks into it): prints the machine's core count in the context lines,
// then runs the benchmarks asked for on the command line.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "platform/platform.h"

int main(int argc, char** argv) {
  benchmark::AddCustomContext("cores", std::to_string(platformProcessorCount()));
  benchmark::AddCustomContext("hardware_threads", std::to_string(std::thread::hardware_concurrency()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
