// Environment reads against the C library's getenv.
//
//   var/vela      env::var("HOME"): the read lock, getenv, a copy of the value and its UTF-8
//                 check
//   var/getenv    getenv("HOME") alone (the pointer into the table, no copy, no lock)
//   var/vela_os   env::var_os("HOME"): the same without the UTF-8 check
//   var_owned/vela            env::var("HOME") again, beside a peer that also ends with an
//   var_owned/getenv_strdup   owned copy: getenv, strdup and free (like for like: both
//                             allocate the value once)
#include <stdlib.h>
#include <string.h>

#include <benchmark/benchmark.h>

#include "vela/std/env/vars.h"

namespace {

void var_vela(benchmark::State& state) {
  for (auto _ : state) {
    auto v = vela::std::env::var("HOME");
    benchmark::DoNotOptimize(v->len());
  }
}

void var_os_vela(benchmark::State& state) {
  for (auto _ : state) {
    auto v = vela::std::env::var_os("HOME");
    benchmark::DoNotOptimize(v->len());
  }
}

void var_getenv(benchmark::State& state) {
  for (auto _ : state) {
    const char* v = getenv("HOME");
    benchmark::DoNotOptimize(v);
  }
}

void var_getenv_strdup(benchmark::State& state) {
  for (auto _ : state) {
    char* v = strdup(getenv("HOME"));
    benchmark::DoNotOptimize(v);
    free(v);
  }
}

}  // namespace

BENCHMARK(var_vela)->Name("var/vela");
BENCHMARK(var_os_vela)->Name("var/vela_os");
BENCHMARK(var_getenv)->Name("var/getenv");
BENCHMARK(var_vela)->Name("var_owned/vela");
BENCHMARK(var_getenv_strdup)->Name("var_owned/getenv_strdup");

BENCHMARK_MAIN();
