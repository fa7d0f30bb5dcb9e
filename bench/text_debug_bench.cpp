// Debug of a 1 KiB text beside {fmt}'s "{:?}" of the same text into a fixed buffer, and
// beside a plain copy of the bytes (the cost of the quoting and escape scan over moving them).
// The text is ASCII with a few characters that need escapes: a newline, a tab, quotes and a
// backslash.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstring>
#include <random>
#include <string>

#include "vela/core/fmt/formatter.h"
#include "vela/core/str/debug.h"

namespace {

const std::string& text() {
  static const std::string s = [] {
    std::mt19937_64 rng(4);
    std::string out;
    while (out.size() < 1024) {
      char c = static_cast<char>(' ' + rng() % 95);
      if (c != '"' && c != '\\') out += c;
    }
    const char escapes[] = {'\n', '\t', '"', '\\', '"'};
    for (size_t i = 0; i < sizeof escapes; ++i) out[100 + 200 * i] = escapes[i];
    return out;
  }();
  return s;
}

// Appends into a fixed buffer that each iteration starts over.
class BufferSink final : public vela::core::fmt::Write {
 public:
  vela::core::fmt::Result write_str(vela::Str s) override {
    std::memcpy(buf_ + len_, s.data(), s.len());
    len_ += s.len();
    return vela::core::fmt::ok();
  }
  void reset() { len_ = 0; }
  const char* data() const { return buf_; }

 private:
  char buf_[4096];
  size_t len_ = 0;
};

void debug_vela(benchmark::State& state) {
  const std::string& s = text();
  vela::Str t(s.data(), s.size());
  BufferSink sink;
  for (auto _ : state) {
    sink.reset();
    vela::core::fmt::Formatter f(sink);
    auto r = vela::core::fmt::Debug<vela::Str>::fmt(t, f);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(sink.data());
  }
  state.SetBytesProcessed(state.iterations() * s.size());
}

void debug_fmt(benchmark::State& state) {
  const std::string& s = text();
  const std::string_view v(s);
  char buf[4096];
  for (auto _ : state) {
    auto r = fmt::format_to_n(buf, sizeof buf, "{:?}", v);
    benchmark::DoNotOptimize(r.size);
    benchmark::DoNotOptimize(buf);
  }
  state.SetBytesProcessed(state.iterations() * s.size());
}

void plain_copy(benchmark::State& state) {
  const std::string& s = text();
  BufferSink sink;
  for (auto _ : state) {
    sink.reset();
    auto r = sink.write_str(vela::Str(s.data(), s.size()));
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(sink.data());
  }
  state.SetBytesProcessed(state.iterations() * s.size());
}

BENCHMARK(debug_vela)->Name("debug_1KiB_few_escapes/vela");
BENCHMARK(debug_fmt)->Name("debug_1KiB_few_escapes/fmt");
BENCHMARK(debug_vela)->Name("debug_1KiB_few_escapes_over_copy/vela");
BENCHMARK(plain_copy)->Name("debug_1KiB_few_escapes_over_copy/plain_copy");

}  // namespace

BENCHMARK_MAIN();
