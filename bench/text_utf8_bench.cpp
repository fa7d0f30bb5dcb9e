// UTF-8 validation beside a byte-at-a-time validating loop and simdjson::validate_utf8, on
// 1 MiB of ASCII, of mixed Latin, Greek, CJK and emoji text, and of mixed text with one error
// near the end; lossy decoding of valid and of 1%-invalid text beside validation (plus a copy
// into a new string, which lossy decoding of invalid text must also make); and character
// counting beside a byte loop.
//
// Each job is named "<job>/<implementation>"; every iteration handles the whole buffer, so
// the byte rates compare directly.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <random>
#include <string>

#include "vela/alloc/string/from_utf8.h"
#include "vela/core/str/count.h"
#include "vela/core/str/validations.h"

namespace {

constexpr size_t SIZE = 1 << 20;

const std::string& ascii_text() {
  static const std::string s = [] {
    std::mt19937_64 rng(1);
    std::string out;
    while (out.size() < SIZE) out += static_cast<char>(' ' + rng() % 95);
    return out;
  }();
  return s;
}

// Mostly ASCII words with accented letters, Greek words, CJK, symbols and emoji in between.
const std::string& mixed_text() {
  static const std::string s = [] {
    const char* pieces[] = {"the ",
                            "quick ",
                            "caf\xC3\xA9 ",
                            "na\xC3\xAFve ",
                            ("\xE2\x82\xAC"
                             "5 "),
                            "\xE6\x97\xA5\xE6\x9C\xAC ",
                            "\xF0\x9F\x98\x80 ",
                            "r\xC3\xB6sti ",
                            "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82 ",
                            "\xCE\xB1\xCE\xB2\xCE\xB3 "};
    std::mt19937_64 rng(2);
    std::string out;
    while (out.size() < SIZE - 16) out += pieces[rng() % 10];
    out.resize(SIZE - 16);
    out += std::string(16, 'x');
    return out;
  }();
  return s;
}

// The mixed text with one byte that never occurs in UTF-8, 100 bytes before the end.
const std::string& error_near_end_text() {
  static const std::string s = [] {
    std::string out = mixed_text();
    out[out.size() - 100] = static_cast<char>(0xFF);
    return out;
  }();
  return s;
}

// The mixed text with about 1% of its bytes replaced by bytes that never occur in UTF-8.
const std::string& one_percent_invalid_text() {
  static const std::string s = [] {
    std::string out = mixed_text();
    std::mt19937_64 rng(5);
    for (size_t i = 0; i < out.size() / 100; ++i) out[rng() % out.size()] = static_cast<char>(0xFF);
    return out;
  }();
  return s;
}

// A plain validating loop: one byte and one table step at a time.
bool byte_loop_validate(const uint8_t* p, size_t len) {
  size_t i = 0;
  while (i < len) {
    uint8_t b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t w = vela::core::str::validations::utf8_char_width(b);
    if (w == 0 || i + w > len) return false;
    if (!vela::core::str::validations::is_valid_second_byte(b, p[i + 1])) return false;
    for (size_t k = 2; k < w; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += w;
  }
  return true;
}

void run_vela(benchmark::State& state, const std::string& s) {
  vela::Slice<vela::u8> v(reinterpret_cast<const vela::u8*>(s.data()), s.size());
  for (auto _ : state) {
    auto r = vela::core::str::from_utf8(v);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * s.size());
}

void run_byte_loop(benchmark::State& state, const std::string& s) {
  for (auto _ : state) {
    bool ok = byte_loop_validate(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(state.iterations() * s.size());
}

void run_simdjson(benchmark::State& state, const std::string& s) {
  for (auto _ : state) {
    bool ok = simdjson::validate_utf8(s.data(), s.size());
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(state.iterations() * s.size());
}

void validate_ascii_vela(benchmark::State& st) {
  run_vela(st, ascii_text());
}
void validate_ascii_byte_loop(benchmark::State& st) {
  run_byte_loop(st, ascii_text());
}
void validate_ascii_simdjson(benchmark::State& st) {
  run_simdjson(st, ascii_text());
}
void validate_mixed_vela(benchmark::State& st) {
  run_vela(st, mixed_text());
}
void validate_mixed_byte_loop(benchmark::State& st) {
  run_byte_loop(st, mixed_text());
}
void validate_mixed_simdjson(benchmark::State& st) {
  run_simdjson(st, mixed_text());
}

void validate_error_near_end_vela(benchmark::State& st) {
  run_vela(st, error_near_end_text());
}
void validate_error_near_end_simdjson(benchmark::State& st) {
  run_simdjson(st, error_near_end_text());
}

void run_lossy_vela(benchmark::State& state, const std::string& s) {
  vela::Slice<vela::u8> v(reinterpret_cast<const vela::u8*>(s.data()), s.size());
  for (auto _ : state) {
    auto text = vela::alloc::string::from_utf8_lossy(v);
    benchmark::DoNotOptimize(text.as_str().data());
  }
  state.SetBytesProcessed(state.iterations() * s.size());
}

void run_validate_copy(benchmark::State& state, const std::string& s) {
  for (auto _ : state) {
    bool ok = simdjson::validate_utf8(s.data(), s.size());
    benchmark::DoNotOptimize(ok);
    std::string copy(s);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * s.size());
}

void lossy_valid_vela(benchmark::State& st) {
  run_lossy_vela(st, mixed_text());
}
void lossy_valid_simdjson(benchmark::State& st) {
  run_simdjson(st, mixed_text());
}
void lossy_valid_simdjson_copy(benchmark::State& st) {
  run_validate_copy(st, mixed_text());
}
void lossy_invalid_vela(benchmark::State& st) {
  run_lossy_vela(st, one_percent_invalid_text());
}
void lossy_invalid_simdjson_copy(benchmark::State& st) {
  run_validate_copy(st, one_percent_invalid_text());
}

void count_chars_vela(benchmark::State& state) {
  const std::string& s = mixed_text();
  for (auto _ : state) {
    size_t n = vela::core::str::count::count_chars(vela::Str(s.data(), s.size()));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * s.size());
}

void count_chars_byte_loop(benchmark::State& state) {
  const std::string& s = mixed_text();
  for (auto _ : state) {
    size_t n = vela::core::str::count::char_count_general_case(
        reinterpret_cast<const vela::u8*>(s.data()), s.size());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * s.size());
}

BENCHMARK(validate_ascii_vela)->Name("validate_ascii_1MiB/vela");
BENCHMARK(validate_ascii_byte_loop)->Name("validate_ascii_1MiB/byte_loop");
BENCHMARK(validate_ascii_simdjson)->Name("validate_ascii_1MiB/simdjson");
BENCHMARK(validate_mixed_vela)->Name("validate_mixed_1MiB/vela");
BENCHMARK(validate_mixed_byte_loop)->Name("validate_mixed_1MiB/byte_loop");
BENCHMARK(validate_mixed_simdjson)->Name("validate_mixed_1MiB/simdjson");
BENCHMARK(validate_error_near_end_vela)->Name("validate_error_near_end_1MiB/vela");
BENCHMARK(validate_error_near_end_simdjson)->Name("validate_error_near_end_1MiB/simdjson");
BENCHMARK(lossy_valid_vela)->Name("lossy_valid_1MiB/vela");
BENCHMARK(lossy_valid_simdjson)->Name("lossy_valid_1MiB/simdjson_validate");
BENCHMARK(lossy_valid_simdjson_copy)->Name("lossy_valid_1MiB/simdjson_validate_copy");
BENCHMARK(lossy_invalid_vela)->Name("lossy_1pct_invalid_1MiB/vela");
BENCHMARK(lossy_invalid_simdjson_copy)->Name("lossy_1pct_invalid_1MiB/simdjson_validate_copy");
BENCHMARK(count_chars_vela)->Name("count_chars_mixed_1MiB/vela");
BENCHMARK(count_chars_byte_loop)->Name("count_chars_mixed_1MiB/byte_loop");

}  // namespace

BENCHMARK_MAIN();
