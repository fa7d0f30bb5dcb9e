// Substring and byte search beside glibc: find against memmem and std::string_view::find on
// 1 MiB of random lower-case text; memchr and memrchr against glibc's on 1 MiB.
//
// Each job is named "<job>/<implementation>"; every iteration searches the whole buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "vela/core/slice/memchr.h"
#include "vela/core/str/search.h"

namespace {

// Times substring and single-byte searches over a 1 MiB buffer. The substring jobs share one
// cached random text and cut their needle from its tail; the byte jobs each take a private copy of
// a uniform buffer and plant one matching byte in it. All of this happens before the timed loop.
// Byte rates are computed from the full buffer size, not from where the match was found.
constexpr size_t SIZE = 1 << 20;

const std::string& random_text() {
  static const std::string s = [] {
    std::mt19937_64 rng(3);
    std::string out(SIZE, 'a');
    for (auto& c : out) c = static_cast<char>('a' + rng() % 26);
    return out;
  }();
  return s;
}

// Needles cut from the end of the text, so that each search walks almost all of it.
std::string needle(size_t len) {
  const std::string& h = random_text();
  // The needle ends 3 bytes before the end of the text: for len 4 it starts at 1048576 - 4 - 3 =
  // 1048569. len must not exceed the text size minus 3, or the unsigned subtraction wraps and
  // substr throws.
  return h.substr(h.size() - len - 3, len);
}

void find_vela(benchmark::State& state) {
  const std::string& h = random_text();
  std::string x = needle(state.range(0));
  // Both views point into strings owned elsewhere, so x has to stay alive for the whole loop.
  vela::Str hs(h.data(), h.size()), xs(x.data(), x.size());
  for (auto _ : state) {
    auto r = vela::core::str::find(hs, xs);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * h.size());
}

void find_memmem(benchmark::State& state) {
  const std::string& h = random_text();
  std::string x = needle(state.range(0));
  for (auto _ : state) {
    void* r = memmem(h.data(), h.size(), x.data(), x.size());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * h.size());
}

void find_string_view(benchmark::State& state) {
  const std::string& h = random_text();
  std::string x = needle(state.range(0));
  std::string_view hv(h);
  for (auto _ : state) {
    size_t r = hv.find(x);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * h.size());
}

void contains_vela(benchmark::State& state) {
  const std::string& h = random_text();
  std::string x = needle(state.range(0));
  vela::Str hs(h.data(), h.size()), xs(x.data(), x.size());
  for (auto _ : state) {
    // Asks only whether the needle occurs, not where; it is listed beside the find jobs to show
    // any difference in cost.
    bool r = vela::core::str::contains(hs, xs);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * h.size());
}

// A shared buffer holding nothing but 'a'. Callers copy it before writing their 'z', which keeps
// the match position of one job out of the others.
const std::string& zeros_with_one() {
  static const std::string s = [] {
    std::string out(SIZE, 'a');
    return out;
  }();
  return s;
}

void memchr_vela(benchmark::State& state) {
  std::string h = zeros_with_one();
  // The only match is at index 1048571, so a forward search passes 1048571 other bytes first.
  h[h.size() - 5] = 'z';
  vela::Slice<vela::u8> v(reinterpret_cast<const vela::u8*>(h.data()), h.size());
  for (auto _ : state) {
    auto r = vela::core::slice::memchr::memchr('z', v);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * h.size());
}

void memchr_glibc(benchmark::State& state) {
  std::string h = zeros_with_one();
  h[h.size() - 5] = 'z';
  for (auto _ : state) {
    const void* r = memchr(h.data(), 'z', h.size());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * h.size());
}

void memrchr_vela(benchmark::State& state) {
  std::string h = zeros_with_one();
  // Mirrors the forward case: a backward search also passes 1048571 bytes before it reaches index
  // 4.
  h[4] = 'z';
  vela::Slice<vela::u8> v(reinterpret_cast<const vela::u8*>(h.data()), h.size());
  for (auto _ : state) {
    auto r = vela::core::slice::memchr::memrchr('z', v);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * h.size());
}

void memrchr_glibc(benchmark::State& state) {
  std::string h = zeros_with_one();
  h[4] = 'z';
  for (auto _ : state) {
    const void* r = memrchr(h.data(), 'z', h.size());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * h.size());
}

// Each Arg registers a separate run, and its value reaches the job as state.range(0), the needle
// length in bytes.
BENCHMARK(find_vela)->Name("find_random_1MiB/vela")->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(find_memmem)->Name("find_random_1MiB/memmem")->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(find_string_view)->Name("find_random_1MiB/string_view")->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(contains_vela)->Name("find_random_1MiB/vela_contains")->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(memchr_vela)->Name("memchr_1MiB/vela");
BENCHMARK(memchr_glibc)->Name("memchr_1MiB/glibc");
BENCHMARK(memrchr_vela)->Name("memrchr_1MiB/vela");
BENCHMARK(memrchr_glibc)->Name("memrchr_1MiB/glibc");

}  // namespace

BENCHMARK_MAIN();
