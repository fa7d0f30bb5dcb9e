// Round-trip runs of the float conversions, too long for the test suite.
//
//   float_roundtrip f32-all [THREADS]
//       every one of the 2^32 32-bit patterns
//   float_roundtrip f64-random [COUNT] [THREADS] [SEED]
//       COUNT random 64-bit patterns (default 10,000,000)
//
// Each non-NaN value is rendered shortest by Display, Debug and LowerExp and
// parsed back, which must give the same bits (a NaN must give a NaN). The
// shortest digits are also compared with std::to_chars: they must be equal,
// except that on an exact tie between two shortest candidates these digits
// take the upper one; ties are counted. Exits 1 on any failure.
#include <atomic>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "vela/core/fmt/formatter.h"
#include "vela/core/num/dec2flt/dec2flt.h"
#include "vela/core/num/fmt_float.h"

namespace {

class BufSink : public vela::core::fmt::Write {
 public:
  vela::core::fmt::Result write_str(vela::Str s) override {
    if (len + s.len() > sizeof(buf)) return vela::core::fmt::err();
    std::memcpy(buf + len, s.data(), s.len());
    len += s.len();
    return vela::core::fmt::ok();
  }
  char buf[1024];
  size_t len = 0;
};

template <template <class> class Trait, class T>
std::string render(T v) {
  BufSink sink;
  vela::core::fmt::Formatter f(sink);
  if (Trait<T>::fmt(v, f).is_err()) return "<error>";
  return std::string(sink.buf, sink.len);
}

// Digits without the point, and the decimal exponent, of "d.ddde[+-]x".
void sci_digits(const std::string& s, std::string& digits, int& exp) {
  digits.clear();
  size_t i = s[0] == '-' ? 1 : 0;
  for (; i < s.size() && s[i] != 'e'; i++) {
    if (s[i] != '.') digits += s[i];
  }
  exp = i < s.size() ? std::atoi(s.c_str() + i + 1) : 0;
}

// The exact decimal digits of a float (every float is a finite decimal).
std::string exact_digits(double v) {
  char buf[1200];
  std::snprintf(buf, sizeof(buf), "%.1100e", v);
  std::string d;
  int e;
  sci_digits(buf, d, e);
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  return d;
}

struct Stats {
  std::atomic<uint64_t> checked{0}, failures{0}, ties{0};
  std::mutex print;
};

template <class T, class Bits>
void check(T v, Stats& st) {
  Bits bits = __builtin_bit_cast(Bits, v);
  bool nan = std::isnan(v);
  bool ok = true;
  std::string texts[3] = {render<vela::core::fmt::Display>(v), render<vela::core::fmt::Debug>(v),
                          render<vela::core::fmt::LowerExp>(v)};
  for (const std::string& t : texts) {
    vela::Str s(t.data(), t.size());
    Bits back;
    if constexpr (sizeof(T) == 4) {
      auto r = vela::core::num::dec2flt::parse_f32(s);
      if (r.is_err()) {
        ok = false;
        continue;
      }
      back = __builtin_bit_cast(Bits, r.value());
    } else {
      auto r = vela::core::num::dec2flt::parse_f64(s);
      if (r.is_err()) {
        ok = false;
        continue;
      }
      back = __builtin_bit_cast(Bits, r.value());
    }
    T bv = __builtin_bit_cast(T, back);
    if (nan ? !std::isnan(bv) : back != bits) ok = false;
  }
  if (!nan && std::isfinite(v) && v != 0) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::scientific);
    std::string ours_d, theirs_d;
    int ours_e, theirs_e;
    sci_digits(texts[2], ours_d, ours_e);
    sci_digits(std::string(buf, r.ptr), theirs_d, theirs_e);
    if (ours_d != theirs_d || ours_e != theirs_e) {
      bool tie = ours_e == theirs_e && ours_d.size() == theirs_d.size() && ours_d > theirs_d &&
                 exact_digits(static_cast<double>(v)) == theirs_d + "5";
      if (tie) {
        st.ties++;
      } else {
        ok = false;
      }
    }
  }
  st.checked++;
  if (!ok) {
    st.failures++;
    std::lock_guard<std::mutex> g(st.print);
    std::fprintf(stderr, "FAIL bits=0x%" PRIx64 ": %s | %s | %s\n", static_cast<uint64_t>(bits),
                 texts[0].c_str(), texts[1].c_str(), texts[2].c_str());
  }
}

unsigned default_threads() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

int run_f32_all(unsigned threads) {
  Stats st;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; t++) {
    pool.emplace_back([&, t] {
      for (uint64_t b = t; b < (uint64_t{1} << 32); b += threads) {
        check<float, uint32_t>(__builtin_bit_cast(float, static_cast<uint32_t>(b)), st);
      }
    });
  }
  for (auto& th : pool) th.join();
  std::printf("f32-all: %" PRIu64 " patterns, %" PRIu64 " failures, %" PRIu64
              " shortest ties (upper candidate)\n",
              st.checked.load(), st.failures.load(), st.ties.load());
  return st.failures ? 1 : 0;
}

int run_f64_random(uint64_t count, unsigned threads, uint64_t seed) {
  Stats st;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; t++) {
    pool.emplace_back([&, t] {
      std::mt19937_64 rng(seed * 1000003 + t);
      for (uint64_t i = t; i < count; i += threads) {
        check<double, uint64_t>(__builtin_bit_cast(double, rng()), st);
      }
    });
  }
  for (auto& th : pool) th.join();
  std::printf("f64-random: %" PRIu64 " patterns (seed %" PRIu64 "), %" PRIu64 " failures, %" PRIu64
              " shortest ties (upper candidate)\n",
              st.checked.load(), seed, st.failures.load(), st.ties.load());
  return st.failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "f32-all") == 0) {
    unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : default_threads();
    return run_f32_all(threads);
  }
  if (argc >= 2 && std::strcmp(argv[1], "f64-random") == 0) {
    uint64_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000000;
    unsigned threads = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : default_threads();
    uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    return run_f64_random(count, threads, seed);
  }
  std::fprintf(stderr, "usage: %s f32-all [THREADS] | f64-random [COUNT] [THREADS] [SEED]\n",
               argv[0]);
  return 2;
}
