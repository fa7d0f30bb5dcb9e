// Debug of a 1 KiB ASCII text beside {fmt}'s "{:?}" of the same text (the same quoting and
// escaping) and beside a plain copy of the same bytes into the same kind of buffer (the cost of
// the escape scan over moving the bytes).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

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

void fmt_debug(benchmark::State& state) {
  const std::string_view s = text();
  char buf[4096];
  for (auto _ : state) {
    char* end = fmt::format_to(buf, "{:?}", s);
    benchmark::DoNotOptimize(end);
    benchmark::DoNotOptimize(buf);
  }
  state.SetBytesProcessed(state.iterations() * s.size());
}

BENCHMARK(debug_vela)->Name("debug_ascii_1KiB/vela");
BENCHMARK(fmt_debug)->Name("debug_ascii_1KiB/fmt_debug");
BENCHMARK(plain_copy)->Name("debug_ascii_1KiB/plain_copy");

}  // namespace

BENCHMARK_MAIN();
