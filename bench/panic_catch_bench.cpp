// Catching, each job named "<job>/<implementation>": catch_returning is a catch around a
// closure that returns, beside calling the closure through a function pointer; caught_panic is a
// panic raised and caught, beside a C++ throw and catch of an int.
#include <benchmark/benchmark.h>

#include "vela/core/panicking/panic.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/hook.h"

namespace {

constexpr vela::Location SITE{"bench/panic_catch_bench.cpp", 1, 1};

__attribute__((noinline)) int work(int x) {
  return x * 3 + 1;
}

// The closure both benchmarks run: it calls a function the optimizer cannot see through.
struct Closure {
  int x;
  int operator()() const { return work(x); }
};

// The baseline: the closure called through a function pointer, as a catch routine calls it.
__attribute__((noinline)) void call_closure(void* data) {
  Closure& c = *static_cast<Closure*>(data);
  c.x = c();
}

void BM_ClosureThroughFunctionPointer(benchmark::State& state) {
  void (*volatile f)(void*) = &call_closure;
  Closure c{1};
  for (auto _ : state) {
    f(&c);
    benchmark::DoNotOptimize(c.x);
  }
}
BENCHMARK(BM_ClosureThroughFunctionPointer)->Name("catch_returning/indirect_call");

void BM_CatchUnwindReturning(benchmark::State& state) {
  Closure c{1};
  for (auto _ : state) {
    auto r = vela::std::panic::catch_unwind(c);
    c.x = *r;
    benchmark::DoNotOptimize(c.x);
  }
}
BENCHMARK(BM_CatchUnwindReturning)->Name("catch_returning/vela");

__attribute__((noinline)) void throw_int(int x) {
  throw x;
}
__attribute__((noinline)) void raise_panic() {
  vela::core::panicking::panic("bench", SITE);
}

void BM_CxxThrowCatchInt(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    try {
      throw_int(x);
    } catch (int v) {
      x = v + 1;
    }
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_CxxThrowCatchInt)->Name("caught_panic/cxx_throw_catch");

void BM_CaughtPanic(benchmark::State& state) {
  // A silent hook: the report is not what is measured.
  vela::std::panicking::set_hook(
      vela::std::panicking::Hook::make([](const vela::std::panic::PanicHookInfo&) {}));
  for (auto _ : state) {
    auto r = vela::std::panic::catch_unwind([] { raise_panic(); });
    benchmark::DoNotOptimize(r.is_err());
  }
  (void)vela::std::panicking::take_hook();
}
BENCHMARK(BM_CaughtPanic)->Name("caught_panic/vela");

}  // namespace

BENCHMARK_MAIN();
