// Integer formatting beside its peers: {fmt} (format_int, format_to, format) and
// std::to_chars.
//
// Each job is named "<job>/<implementation>"; every iteration converts one value of a fixed
// pseudo-random set whose digit counts are spread evenly, so the times are per conversion.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/buffer_sink.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/num/fmt_int.h"
#include "vela/format.h"

namespace {

constexpr size_t N = 4096;  // a power of two, so the index wraps with a mask

// Random values whose bit length is uniform, so that short and long numbers are equally
// common; signed types get a random sign.
template <class T>
const std::vector<T>& values() {
  // Built on the first call for each T and shared after that. The jobs fetch the reference before
  // their timed loop, so generating the values is never part of a measurement.
  static const std::vector<T> v = [] {
    // The seed depends only on the type, for example 16 for uint64_t and 17 for int64_t, so every
    // implementation of a job converts the same sequence in each run.
    std::mt19937_64 rng(sizeof(T) * 2 + std::is_signed_v<T>);
    std::vector<T> out;
    using U = std::make_unsigned_t<T>;
    while (out.size() < N) {
      U bits = static_cast<U>(rng());
      // One draw fills only 64 bits, so a 128-bit value takes a second for its low half. The if
      // constexpr also keeps the shift by 64 away from narrower types, where it would be
      // undefined.
      if constexpr (sizeof(T) == 16) bits = (bits << 64) | rng();
      // The shift runs from 0 to the width minus one, never the full width. For uint32_t a shift
      // of 31 leaves a single bit, so 0 and 1 both occur in the set.
      bits >>= rng() % (sizeof(T) * 8);
      T x = static_cast<T>(bits);
      if constexpr (std::is_signed_v<T>) {
        if (rng() & 1) x = static_cast<T>(-x);
      }
      out.push_back(x);
    }
    return out;
  }();
  return v;
}

// Decimal into a caller buffer.
template <class T>
void display_buffer_vela(benchmark::State& state) {
  const auto& v = values<T>();
  // The index runs on and is masked at each use: 4095 & 4095 picks the last value and 4096 & 4095
  // goes back to the first. The mask stays in range because the vector holds exactly N elements.
  size_t i = 0;
  for (auto _ : state) {
    vela::core::fmt::NumBuffer buf;
    vela::Str s = vela::core::fmt::format_into(v[i++ & (N - 1)], buf);
    // Marks the result as used; otherwise the compiler could drop a conversion whose output nobody
    // reads.
    benchmark::DoNotOptimize(s);
  }
}
template <class T>
void display_buffer_format_int(benchmark::State& state) {
  const auto& v = values<T>();
  size_t i = 0;
  for (auto _ : state) {
    // format_int keeps its digits in a buffer inside the object, so no allocation is timed. data()
    // points at the first digit, and the length comes from size().
    fmt::format_int f(v[i++ & (N - 1)]);
    benchmark::DoNotOptimize(f.data());
    benchmark::DoNotOptimize(f.size());
  }
}
template <class T>
void display_buffer_to_chars(benchmark::State& state) {
  const auto& v = values<T>();
  size_t i = 0;
  for (auto _ : state) {
    // The longest decimal here is the 39 digits of the largest 128-bit value, so 48 bytes always
    // suffice and r.ec needs no check.
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof(buf), v[i++ & (N - 1)]);
    benchmark::DoNotOptimize(buf);
    // to_chars writes no terminator; r.ptr, one past the last digit, is the only record of the
    // length, so it is kept alive along with the bytes.
    benchmark::DoNotOptimize(r.ptr);
  }
}
template <class T>
void display_buffer_format_to(benchmark::State& state) {
  const auto& v = values<T>();
  size_t i = 0;
  for (auto _ : state) {
    char buf[48];
    // The returned pointer is one past the last character, like r.ptr in the to_chars job, and no
    // terminator is added.
    char* end = fmt::format_to(buf, "{}", v[i++ & (N - 1)]);
    benchmark::DoNotOptimize(buf);
    benchmark::DoNotOptimize(end);
  }
}

// Lower-case hexadecimal into a buffer: through a formatter for the library.
template <class T>
void hex_buffer_vela(benchmark::State& state) {
  const auto& v = values<T>();
  size_t i = 0;
  BufferSink sink;
  for (auto _ : state) {
    // The sink is shared by all iterations, so its length goes back to zero before each conversion
    // instead of carrying over from the previous one.
    sink.len = 0;
    vela::core::fmt::Formatter f(sink);
    // Calls the trait directly, so the time covers constructing the formatter and converting, with
    // no format string involved. The value goes in with its own type, without the unsigned cast
    // the peers need.
    auto r = vela::core::fmt::LowerHex<T>::fmt(v[i++ & (N - 1)], f);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(sink.buf);
  }
}
template <class T>
void hex_buffer_to_chars(benchmark::State& state) {
  const auto& v = values<T>();
  size_t i = 0;
  for (auto _ : state) {
    char buf[48];
    // The bit pattern, as the formatting traits print it.
    auto x = static_cast<std::make_unsigned_t<T>>(v[i++ & (N - 1)]);
    // Base 16 gives lower-case digits without a prefix, at most 32 of them for 128 bits. Without
    // the cast above, an int64_t of -1 would come out as "-1" instead of sixteen f digits.
    auto r = std::to_chars(buf, buf + sizeof(buf), x, 16);
    benchmark::DoNotOptimize(buf);
    benchmark::DoNotOptimize(r.ptr);
  }
}
template <class T>
void hex_buffer_format_to(benchmark::State& state) {
  const auto& v = values<T>();
  size_t i = 0;
  for (auto _ : state) {
    char buf[48];
    auto x = static_cast<std::make_unsigned_t<T>>(v[i++ & (N - 1)]);
    char* end = fmt::format_to(buf, "{:x}", x);
    benchmark::DoNotOptimize(buf);
    benchmark::DoNotOptimize(end);
  }
}

// One placeholder into a new owned string.
template <class T>
void display_string_vela(benchmark::State& state) {
  const auto& v = values<T>();
  size_t i = 0;
  for (auto _ : state) {
    // The string is created and destroyed within the iteration, so releasing it is timed along
    // with the formatting.
    vela::String s = vela::format("{}", v[i++ & (N - 1)]);
    benchmark::DoNotOptimize(s.data());
  }
}
template <class T>
void display_string_fmt(benchmark::State& state) {
  const auto& v = values<T>();
  size_t i = 0;
  for (auto _ : state) {
    // std::string stores short text inside the object, so small numbers may need no heap
    // allocation while longer ones can.
    std::string s = fmt::format("{}", v[i++ & (N - 1)]);
    benchmark::DoNotOptimize(s.data());
  }
}
template <class T>
void hex_string_vela(benchmark::State& state) {
  const auto& v = values<T>();
  size_t i = 0;
  for (auto _ : state) {
    vela::String s = vela::format("{:x}", v[i++ & (N - 1)]);
    benchmark::DoNotOptimize(s.data());
  }
}
template <class T>
void hex_string_fmt(benchmark::State& state) {
  const auto& v = values<T>();
  size_t i = 0;
  for (auto _ : state) {
    // {fmt} prints a negative number in hexadecimal as a sign and magnitude, so -255 would give
    // "-ff". Cast to uint64_t first, it gives "ffffffffffffff01".
    std::string s = fmt::format("{:x}", static_cast<std::make_unsigned_t<T>>(v[i++ & (N - 1)]));
    benchmark::DoNotOptimize(s.data());
  }
}

using u128 = unsigned __int128;

// {fmt} has no format_int for 128-bit values; format_to stands in for it there.
BENCHMARK(display_buffer_vela<uint32_t>)->Name("u32_display_buffer/vela");
// Name() replaces the name derived from the function. Rows meant to be compared must share the
// text before the slash.
BENCHMARK(display_buffer_format_int<uint32_t>)->Name("u32_display_buffer/fmt_format_int");
BENCHMARK(display_buffer_to_chars<uint32_t>)->Name("u32_display_buffer/to_chars");
BENCHMARK(display_buffer_vela<uint64_t>)->Name("u64_display_buffer/vela");
BENCHMARK(display_buffer_format_int<uint64_t>)->Name("u64_display_buffer/fmt_format_int");
BENCHMARK(display_buffer_to_chars<uint64_t>)->Name("u64_display_buffer/to_chars");
BENCHMARK(display_buffer_vela<int64_t>)->Name("i64_display_buffer/vela");
BENCHMARK(display_buffer_format_int<int64_t>)->Name("i64_display_buffer/fmt_format_int");
BENCHMARK(display_buffer_to_chars<int64_t>)->Name("i64_display_buffer/to_chars");
BENCHMARK(display_buffer_vela<u128>)->Name("u128_display_buffer/vela");
BENCHMARK(display_buffer_format_to<u128>)->Name("u128_display_buffer/fmt_format_to");
BENCHMARK(display_buffer_to_chars<u128>)->Name("u128_display_buffer/to_chars");

// format_int produces decimal only, so format_to is the {fmt} row for every width in this group.
BENCHMARK(hex_buffer_vela<uint32_t>)->Name("u32_hex_buffer/vela");
BENCHMARK(hex_buffer_format_to<uint32_t>)->Name("u32_hex_buffer/fmt_format_to");
BENCHMARK(hex_buffer_to_chars<uint32_t>)->Name("u32_hex_buffer/to_chars");
BENCHMARK(hex_buffer_vela<uint64_t>)->Name("u64_hex_buffer/vela");
BENCHMARK(hex_buffer_format_to<uint64_t>)->Name("u64_hex_buffer/fmt_format_to");
BENCHMARK(hex_buffer_to_chars<uint64_t>)->Name("u64_hex_buffer/to_chars");
BENCHMARK(hex_buffer_vela<int64_t>)->Name("i64_hex_buffer/vela");
BENCHMARK(hex_buffer_format_to<int64_t>)->Name("i64_hex_buffer/fmt_format_to");
BENCHMARK(hex_buffer_to_chars<int64_t>)->Name("i64_hex_buffer/to_chars");
BENCHMARK(hex_buffer_vela<u128>)->Name("u128_hex_buffer/vela");
BENCHMARK(hex_buffer_format_to<u128>)->Name("u128_hex_buffer/fmt_format_to");
BENCHMARK(hex_buffer_to_chars<u128>)->Name("u128_hex_buffer/to_chars");

// These rows return an owned string, which to_chars does not do, so each type has just two.
BENCHMARK(display_string_vela<uint32_t>)->Name("u32_display_string/vela");
BENCHMARK(display_string_fmt<uint32_t>)->Name("u32_display_string/fmt_format");
BENCHMARK(display_string_vela<uint64_t>)->Name("u64_display_string/vela");
BENCHMARK(display_string_fmt<uint64_t>)->Name("u64_display_string/fmt_format");
BENCHMARK(display_string_vela<int64_t>)->Name("i64_display_string/vela");
BENCHMARK(display_string_fmt<int64_t>)->Name("i64_display_string/fmt_format");
BENCHMARK(display_string_vela<u128>)->Name("u128_display_string/vela");
BENCHMARK(display_string_fmt<u128>)->Name("u128_display_string/fmt_format");

BENCHMARK(hex_string_vela<uint32_t>)->Name("u32_hex_string/vela");
BENCHMARK(hex_string_fmt<uint32_t>)->Name("u32_hex_string/fmt_format");
BENCHMARK(hex_string_vela<uint64_t>)->Name("u64_hex_string/vela");
BENCHMARK(hex_string_fmt<uint64_t>)->Name("u64_hex_string/fmt_format");
BENCHMARK(hex_string_vela<int64_t>)->Name("i64_hex_string/vela");
BENCHMARK(hex_string_fmt<int64_t>)->Name("i64_hex_string/fmt_format");
BENCHMARK(hex_string_vela<u128>)->Name("u128_hex_string/vela");
BENCHMARK(hex_string_fmt<u128>)->Name("u128_hex_string/fmt_format");

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace. The registrations above are
// static objects, initialized before main runs.
BENCHMARK_MAIN();
