// The one benchmark program: bench/README.md lists what each benchmark measures and records
// the figures.
#include <benchmark/benchmark.h>

// process_bench.cpp: forks the helper that starts the measured programs, while this process
// is still small.
void StartSpawner();

int main(int argc, char** argv) {
  StartSpawner();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
