// BENCHMARK_MAIN() defines main itself and leaves no room for work once every run is over; a benchmark that
// prints its ratios then gives its own main this body.
#pragma once

#include <benchmark/benchmark.h>

// Runs the registered benchmarks as BENCHMARK_MAIN() would, then `report`, whose answer is the exit status.
template <class Report>
int runBenchmarksThenReport(int argc, char** argv, Report report) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return report();
}
