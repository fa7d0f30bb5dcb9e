// The sorts beside their peers: the stable sort against ::std::stable_sort, the unstable sort
// against ::std::sort and Boost's pdqsort, on 10^6 u64 in six shapes and on 10^5 random
// strings. Every iteration sorts a fresh copy of the same input; the copy is not timed.
//
// Jobs: "stable_<shape>/<impl>" and "unstable_<shape>/<impl>" (u64), "stable_strings/<impl>"
// and "unstable_strings/<impl>".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vela/sort.h"

namespace {

// Times sorting algorithms on identical data. Inputs are built once, on first use, by input and
// strings, and stay const; run copies one into a working vector with the clock stopped, then times
// a single sort of that copy. The library's sorts take a slice made by mut, while the peers take
// iterators. SORT_JOBS stamps out the u64 jobs for one shape, and the string jobs are written out
// by hand below it.
constexpr size_t N = 1000000;
constexpr size_t N_STRINGS = 100000;

// The enumerator values index the cache in input, so a new shape needs a larger array there as
// well as its own case in the switch.
enum Shape { Random, Sorted, Reversed, FewUnique, Sawtooth, OrganPipe };

const std::vector<uint64_t>& input(Shape shape) {
  static std::vector<uint64_t> cache[6];
  std::vector<uint64_t>& v = cache[shape];
  if (!v.empty()) return v;
  // A fixed seed gives the same data on every run. The generator starts afresh for each shape, so
  // the contents do not depend on which job runs first.
  std::mt19937_64 rng(42);
  v.resize(N);
  for (size_t i = 0; i < N; ++i) {
    switch (shape) {
      case Random:
        v[i] = rng();
        break;
      case Sorted:
        v[i] = i;
        break;
      case Reversed:
        // Strictly descending from 1000000 to 1, with no equal neighbours.
        v[i] = N - i;
        break;
      case FewUnique:
        // Only the values 0 to 15 occur, so each appears about 62,500 times and equal elements
        // dominate.
        v[i] = rng() % 16;
        break;
      case Sawtooth:
        // N / 20 is 50000, so the values climb from 0 to 49999 and then drop back to 0.
        v[i] = i % (N / 20);
        break;  // 20 ascending runs
      case OrganPipe:
        // Climbs from 0 to 499999, then falls from 500000 to 1, so values 1 to 499999 occur twice.
        v[i] = i < N / 2 ? i : N - i;
        break;
    }
  }
  return v;
}

const std::vector<std::string>& strings() {
  static const std::vector<std::string> v = [] {
    std::mt19937_64 rng(7);
    std::vector<std::string> out;
    for (size_t i = 0; i < N_STRINGS; ++i) {
      // Lengths run from 8 to 24. Where std::string keeps up to 15 characters inline, as in
      // libstdc++, the set mixes inline and heap-allocated strings.
      std::string s(8 + rng() % 17, 'a');
      for (char& c : s) c = static_cast<char>('a' + rng() % 26);
      out.push_back(std::move(s));
    }
    return out;
  }();
  return v;
}

template <class T, class Sort>
void run(benchmark::State& state, const std::vector<T>& in, Sort sort) {
  // Declared outside the loop so that its storage is reused: after the first iteration the u64
  // copy needs no new allocation.
  std::vector<T> v;
  for (auto _ : state) {
    state.PauseTiming();
    // Without this refresh, every iteration after the first would sort data that is already in
    // order.
    v = in;
    state.ResumeTiming();
    sort(v);
    benchmark::DoNotOptimize(v.data());
  }
  // Counts elements rather than sorts, so the reported rate is elements per second and can be
  // compared between the u64 and string jobs despite their different sizes.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

template <class T>
vela::MutSlice<T> mut(std::vector<T>& v) {
  return vela::MutSlice<T>(v.data(), v.size());
}

// name is pasted into the function names and job titles, while shape is passed to input:
// few_unique with FewUnique yields stable_few_unique_vela, titled "stable_few_unique/vela". The
// input is fetched as an argument to run, before its timed loop. Do not put a // comment inside
// the macro, because the trailing backslash would join the next line to it.
#define SORT_JOBS(name, shape)                                                                   \
  void stable_##name##_vela(benchmark::State& s) {                                               \
    run(s, input(shape), [](auto& v) { vela::sort(mut(v)); });                                   \
  }                                                                                              \
  void stable_##name##_std(benchmark::State& s) {                                                \
    run(s, input(shape), [](auto& v) { std::stable_sort(v.begin(), v.end()); });                 \
  }                                                                                              \
  void unstable_##name##_vela(benchmark::State& s) {                                             \
    run(s, input(shape), [](auto& v) { vela::sort_unstable(mut(v)); });                          \
  }                                                                                              \
  void unstable_##name##_std(benchmark::State& s) {                                              \
    run(s, input(shape), [](auto& v) { std::sort(v.begin(), v.end()); });                        \
  }                                                                                              \
  void unstable_##name##_pdq(benchmark::State& s) {                                              \
    run(s, input(shape), [](auto& v) { boost::sort::pdqsort(v.begin(), v.end()); });             \
  }                                                                                              \
  BENCHMARK(stable_##name##_vela)->Name("stable_" #name "/vela")->Unit(benchmark::kMillisecond); \
  BENCHMARK(stable_##name##_std)                                                                 \
      ->Name("stable_" #name "/std_stable_sort")                                                 \
      ->Unit(benchmark::kMillisecond);                                                           \
  BENCHMARK(unstable_##name##_vela)                                                              \
      ->Name("unstable_" #name "/vela")                                                          \
      ->Unit(benchmark::kMillisecond);                                                           \
  BENCHMARK(unstable_##name##_std)                                                               \
      ->Name("unstable_" #name "/std_sort")                                                      \
      ->Unit(benchmark::kMillisecond);                                                           \
  BENCHMARK(unstable_##name##_pdq)                                                               \
      ->Name("unstable_" #name "/pdqsort")                                                       \
      ->Unit(benchmark::kMillisecond);

SORT_JOBS(random, Random)
SORT_JOBS(sorted, Sorted)
SORT_JOBS(reversed, Reversed)
SORT_JOBS(few_unique, FewUnique)
SORT_JOBS(sawtooth, Sawtooth)
SORT_JOBS(organ_pipe, OrganPipe)

void stable_strings_vela(benchmark::State& s) {
  // Unlike the u64 jobs, comparisons here may read several characters, and moving an element means
  // moving a std::string object.
  run(s, strings(), [](auto& v) { vela::sort(mut(v)); });
}
void stable_strings_std(benchmark::State& s) {
  run(s, strings(), [](auto& v) { std::stable_sort(v.begin(), v.end()); });
}
void unstable_strings_vela(benchmark::State& s) {
  run(s, strings(), [](auto& v) { vela::sort_unstable(mut(v)); });
}
void unstable_strings_std(benchmark::State& s) {
  run(s, strings(), [](auto& v) { std::sort(v.begin(), v.end()); });
}
void unstable_strings_pdq(benchmark::State& s) {
  run(s, strings(), [](auto& v) { boost::sort::pdqsort(v.begin(), v.end()); });
}
BENCHMARK(stable_strings_vela)->Name("stable_strings/vela")->Unit(benchmark::kMillisecond);
BENCHMARK(stable_strings_std)
    ->Name("stable_strings/std_stable_sort")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(unstable_strings_vela)->Name("unstable_strings/vela")->Unit(benchmark::kMillisecond);
BENCHMARK(unstable_strings_std)->Name("unstable_strings/std_sort")->Unit(benchmark::kMillisecond);
BENCHMARK(unstable_strings_pdq)->Name("unstable_strings/pdqsort")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
