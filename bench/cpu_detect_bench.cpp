// A feature query once the cache is filled, beside the compiler's own run-time detection
// (__builtin_cpu_supports, which reads the table its runtime fills at start-up). One query per
// iteration, so neither side can share a load between queries.
#include <benchmark/benchmark.h>

#include "vela/detect.h"

namespace {

void query_vela(benchmark::State& state) {
  (void)vela::is_x86_feature_detected("sse2");  // the first query fills the cache
  for (auto _ : state) {
    bool avx2 = vela::is_x86_feature_detected("avx2");
    benchmark::DoNotOptimize(avx2);
  }
}

void query_builtin(benchmark::State& state) {
  __builtin_cpu_init();
  for (auto _ : state) {
    bool avx2 = __builtin_cpu_supports("avx2");
    benchmark::DoNotOptimize(avx2);
  }
}

BENCHMARK(query_vela)->Name("feature_query/vela");
BENCHMARK(query_builtin)->Name("feature_query/builtin_cpu_supports");

}  // namespace

BENCHMARK_MAIN();
