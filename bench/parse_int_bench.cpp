// Integer parsing beside its peers: std::from_chars and strtoull/strtoll.
//
// Each job is named "<job>/<implementation>"; every iteration parses one text of a fixed
// pseudo-random set of decimal (or hexadecimal) numbers with evenly spread digit counts, so
// the times are per conversion.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "vela/core/num/from_ascii.h"

namespace {

// Times three parsers turning the same digit strings into integers. Jobs fetch their strings from
// texts before the timed loop starts, so generating them is not measured, and then cycle through
// them with a masked index. Jobs for one type and base share one set, which makes their times
// comparable. Results pass through DoNotOptimize so that the compiler cannot drop the parse.
constexpr size_t N = 4096;

// NUL-terminated texts (strtoull needs the terminator) of random values with uniform bit
// length; signed types get a random sign.
template <class T>
const std::vector<std::string>& texts(int base) {
  // Each T has its own array, indexed directly by base, so 37 slots reach base 36. The first job
  // to need a slot fills it; later ones reuse it.
  static std::vector<std::string> by_base[37];
  std::vector<std::string>& v = by_base[base];
  if (v.empty()) {
    std::mt19937_64 rng(sizeof(T) * 3 + std::is_signed_v<T> + base);
    using U = std::make_unsigned_t<T>;
    while (v.size() < N) {
      // The shift stays below the width of U, since shifting by the full width is undefined. For
      // uint64_t a shift of 60 leaves a value under 16.
      U bits = static_cast<U>(rng()) >> (rng() % (sizeof(T) * 8));
      T x = static_cast<T>(bits);
      if constexpr (std::is_signed_v<T>) {
        if (rng() & 1) x = static_cast<T>(-x);
      }
      char buf[80];
      auto r = std::to_chars(buf, buf + sizeof(buf), x, base);
      v.emplace_back(buf, r.ptr);
    }
  }
  return v;
}

template <class T, int Base>
void parse_vela(benchmark::State& state) {
  const auto& v = texts<T>(Base);
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index only because N is a power of two: 4096 & 4095 is 0 again.
    const std::string& s = v[i++ & (N - 1)];
    auto r = vela::core::num::from_ascii_radix<T>(
        vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(s.data()), s.size()), Base);
    benchmark::DoNotOptimize(r);
  }
}

template <class T, int Base>
void parse_from_chars(benchmark::State& state) {
  const auto& v = texts<T>(Base);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& s = v[i++ & (N - 1)];
    T x = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), x, Base);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(r.ec);
  }
}

template <class T, int Base>
void parse_strto(benchmark::State& state) {
  const auto& v = texts<T>(Base);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& s = v[i++ & (N - 1)];
    char* end;
    // The strto functions set errno on overflow but never clear it, so detecting overflow requires
    // this reset; its cost is timed too.
    errno = 0;
    if constexpr (std::is_signed_v<T>) {
      long long x = std::strtoll(s.c_str(), &end, Base);
      benchmark::DoNotOptimize(x);
    } else {
      // uint32_t texts are also parsed as 64-bit values here, with no 32-bit range check.
      unsigned long long x = std::strtoull(s.c_str(), &end, Base);
      benchmark::DoNotOptimize(x);
    }
    benchmark::DoNotOptimize(end);
  }
}

BENCHMARK(parse_vela<uint32_t, 10>)->Name("u32_parse_dec/vela");
BENCHMARK(parse_from_chars<uint32_t, 10>)->Name("u32_parse_dec/from_chars");
BENCHMARK(parse_strto<uint32_t, 10>)->Name("u32_parse_dec/strtoull");
BENCHMARK(parse_vela<uint64_t, 10>)->Name("u64_parse_dec/vela");
BENCHMARK(parse_from_chars<uint64_t, 10>)->Name("u64_parse_dec/from_chars");
BENCHMARK(parse_strto<uint64_t, 10>)->Name("u64_parse_dec/strtoull");
BENCHMARK(parse_vela<int64_t, 10>)->Name("i64_parse_dec/vela");
BENCHMARK(parse_from_chars<int64_t, 10>)->Name("i64_parse_dec/from_chars");
BENCHMARK(parse_strto<int64_t, 10>)->Name("i64_parse_dec/strtoll");
BENCHMARK(parse_vela<uint64_t, 16>)->Name("u64_parse_hex/vela");
BENCHMARK(parse_from_chars<uint64_t, 16>)->Name("u64_parse_hex/from_chars");
BENCHMARK(parse_strto<uint64_t, 16>)->Name("u64_parse_hex/strtoull");

}  // namespace

BENCHMARK_MAIN();
