// bench_frame.cpp -- placeholder until the benchmark is built.
#include <benchmark/benchmark.h>
BENCHMARK_MAIN();
