// The entry point of tessary_bench: every bench/*.cpp registers its benchmarks with the library.

#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
