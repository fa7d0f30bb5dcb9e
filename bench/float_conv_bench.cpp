// Float formatting and parsing beside their peers: {fmt}, std::to_chars,
// double-conversion and snprintf for formatting; fast_float,
// std::from_chars, double-conversion and strtod for parsing.
//
// Each job is named "<job>/<implementation>"; every iteration converts one
// value of a fixed pseudo-random set, so the times are per conversion.
//
// The shortest exponent-notation jobs (f64_shortest_exp, f32_shortest_exp)
// give the same text on every side, the library's "1.2345e-5": std::to_chars
// writes its own text and has its exponent rewritten ("e-05" to "e-5");
// {fmt} (its shortest-digit generator, fmt::detail::dragonbox::to_decimal)
// and double-conversion (DoubleToAscii) hand out digits and an exponent,
// which one small writer turns into the text. Values whose texts differ (an
// exact tie between two shortest candidates, where the peers may pick the
// lower one) are left out of those sets; the texts are compared before the
// benchmarks run.
#include <benchmark/benchmark.h>
#include <double-conversion/double-conversion.h>
#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "vela/core/fmt/formatter.h"
#include "vela/core/num/dec2flt/dec2flt.h"
#include "vela/core/num/fmt_float.h"

namespace {

constexpr size_t N = 4096;  // a power of two, so the index wraps with a mask

// Random finite doubles over the whole exponent range.
const std::vector<double>& random_doubles() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(1);
    std::vector<double> out;
    while (out.size() < N) {
      double d = __builtin_bit_cast(double, rng());
      if (std::isfinite(d)) out.push_back(d);
    }
    return out;
  }();
  return v;
}

// Random finite floats.
const std::vector<float>& random_floats() {
  static const std::vector<float> v = [] {
    std::mt19937_64 rng(2);
    std::vector<float> out;
    while (out.size() < N) {
      float f = __builtin_bit_cast(float, static_cast<uint32_t>(rng()));
      if (std::isfinite(f)) out.push_back(f);
    }
    return out;
  }();
  return v;
}

// The exponent form of the ASCII digits d[0..n) whose first digit has the
// decimal exponent e, as the library writes it: "d.ddde-x".
char* put_exp_text(char* o, bool negative, const char* d, int n, int e) {
  if (negative) *o++ = '-';
  *o++ = d[0];
  if (n > 1) {
    *o++ = '.';
    std::memcpy(o, d + 1, static_cast<size_t>(n - 1));
    o += n - 1;
  }
  *o++ = 'e';
  if (e < 0) {
    *o++ = '-';
    e = -e;
  }
  if (e >= 100) {
    *o++ = static_cast<char>('0' + e / 100);
    e %= 100;
    *o++ = static_cast<char>('0' + e / 10);
    *o++ = static_cast<char>('0' + e % 10);
  } else if (e >= 10) {
    *o++ = static_cast<char>('0' + e / 10);
    *o++ = static_cast<char>('0' + e % 10);
  } else {
    *o++ = static_cast<char>('0' + e);
  }
  return o;
}

// std::to_chars' exponent ("e+05", "e-123") rewritten as the library's ("e5",
// "e-123"): no '+', no leading zeros.
char* fix_exponent(char* begin, char* end) {
  char* e = end - 1;
  while (*e != 'e') e--;
  char* o = e + 1;
  const char* i = e + 1;
  if (*i == '-') *o++ = *i++;
  if (*i == '+') i++;
  while (i + 1 < end && *i == '0') i++;
  while (i < end) *o++ = *i++;
  (void)begin;
  return o;
}

template <class T>
size_t exp_to_chars(T v, char* buf) {
  auto r = std::to_chars(buf, buf + 64, v, std::chars_format::scientific);
  return static_cast<size_t>(fix_exponent(buf, r.ptr) - buf);
}
template <class T>
size_t exp_fmt(T v, char* buf) {
  auto dec = fmt::detail::dragonbox::to_decimal(v);
  fmt::format_int digits(dec.significand);
  int n = static_cast<int>(digits.size());
  return static_cast<size_t>(
      put_exp_text(buf, std::signbit(v), digits.data(), n, dec.exponent + n - 1) - buf);
}
template <class T>
size_t exp_double_conversion(T v, char* buf) {
  char digits[20];
  bool sign;
  int len, point;
  double_conversion::DoubleToStringConverter::DoubleToAscii(
      v,
      sizeof(T) == 4 ? double_conversion::DoubleToStringConverter::SHORTEST_SINGLE
                     : double_conversion::DoubleToStringConverter::SHORTEST,
      0, digits, sizeof(digits), &sign, &len, &point);
  return static_cast<size_t>(put_exp_text(buf, sign, digits, len, point - 1) - buf);
}

class BufSink;
template <class T>
std::string exp_vela(T v);

// Random finite non-zero values of the type, kept when every side gives the
// same exponent text.
template <class T>
const std::vector<T>& same_text_values() {
  static const std::vector<T> v = [] {
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    std::mt19937_64 rng(sizeof(T) * 5);
    std::vector<T> out;
    size_t dropped = 0;
    while (out.size() < N) {
      T x = __builtin_bit_cast(T, static_cast<Bits>(rng()));
      if (!std::isfinite(x) || x == 0) continue;
      char a[64], b[64], c[64];
      std::string ours = exp_vela(x);
      std::string t(a, exp_to_chars(x, a)), f(b, exp_fmt(x, b)), d(c, exp_double_conversion(x, c));
      if (ours == t && ours == f && ours == d) {
        out.push_back(x);
      } else if (ours.size() == t.size() && ours.size() == f.size() && ours.size() == d.size()) {
        dropped++;  // a tie broken the other way by one of them
      } else {
        std::fprintf(stderr, "exponent texts differ: %s %s %s %s\n", ours.c_str(), t.c_str(),
                     f.c_str(), d.c_str());
        std::exit(1);
      }
    }
    if (dropped > N / 100) {
      std::fprintf(stderr, "too many values with differing texts (%zu)\n", dropped);
      std::exit(1);
    }
    return out;
  }();
  return v;
}

// Values of everyday size for fixed notation: |x| < 10^6.
const std::vector<double>& moderate_doubles() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    std::vector<double> out;
    while (out.size() < N) out.push_back(dist(rng));
    return out;
  }();
  return v;
}

// Shortest texts of random doubles ("1.2345678901234567e-123").
const std::vector<std::string>& random_texts() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    for (double d : random_doubles()) {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof(buf), d);
      out.emplace_back(buf, r.ptr);
    }
    return out;
  }();
  return v;
}

// Short decimal inputs as people write them: "123.45", "0.5", "-7.25e3".
const std::vector<std::string>& short_texts() {
  static const std::vector<std::string> v = [] {
    std::mt19937_64 rng(4);
    std::vector<std::string> out;
    while (out.size() < N) {
      std::string s = std::to_string(rng() % 100000);
      size_t point = rng() % (s.size() + 1);
      if (point < s.size()) s.insert(point, ".");
      if (rng() % 4 == 0) s += "e" + std::to_string(static_cast<int>(rng() % 20) - 10);
      if (rng() % 3 == 0) s = "-" + s;
      out.push_back(s);
    }
    return out;
  }();
  return v;
}

class BufSink : public vela::core::fmt::Write {
 public:
  vela::core::fmt::Result write_str(vela::Str s) override {
    std::memcpy(buf + len, s.data(), s.len());
    len += s.len();
    return vela::core::fmt::ok();
  }
  char buf[4096];
  size_t len = 0;
};

template <class T>
std::string exp_vela(T v) {
  BufSink sink;
  vela::core::fmt::Formatter f(sink);
  (void)vela::core::fmt::LowerExp<T>::fmt(v, f);
  return std::string(sink.buf, sink.len);
}

template <template <class> class Trait, class T>
void vela_format(benchmark::State& state, const std::vector<T>& values,
                 vela::core::fmt::FormattingOptions o) {
  size_t i = 0;
  BufSink sink;
  for (auto _ : state) {
    sink.len = 0;
    vela::core::fmt::Formatter f(sink, o);
    benchmark::DoNotOptimize(Trait<T>::fmt(values[i++ & (N - 1)], f));
    benchmark::DoNotOptimize(sink.buf[0]);
  }
}

vela::core::fmt::FormattingOptions precision_options(uint16_t p) {
  vela::core::fmt::FormattingOptions o;
  o.flags |= vela::core::fmt::flags::PRECISION;
  o.precision = p;
  return o;
}

// ---------------------------------------------------------------- shortest
//
// Shortest digits, compared in the same notation on both sides: fixed notation (Display,
// beside std::to_chars fixed), exponent notation (LowerExp, the same text on every side, as the
// head of this file says) and the notation that switches to an exponent for values from 1e16 and
// below 1e-4 (Debug, beside {fmt}'s "{}", which switches at the same points).

template <class T, class Fn>
void to_chars_loop(benchmark::State& s, const std::vector<T>& values, Fn fn) {
  size_t i = 0;
  // Fixed notation of the extreme doubles runs to some 330 characters.
  char buf[512];
  for (auto _ : s) {
    auto r = fn(buf, buf + sizeof(buf), values[i++ & (N - 1)]);
    benchmark::DoNotOptimize(r.ptr);
  }
}
template <class T>
void fmt_general_loop(benchmark::State& s, const std::vector<T>& values) {
  size_t i = 0;
  char buf[64];
  for (auto _ : s) {
    auto end = fmt::format_to(buf, "{}", values[i++ & (N - 1)]);
    benchmark::DoNotOptimize(end);
  }
}
template <class T>
auto to_chars_fixed(char* first, char* last, T v) {
  return std::to_chars(first, last, v, std::chars_format::fixed);
}

void f64_shortest_fixed_vela(benchmark::State& s) {
  vela_format<vela::core::fmt::Display>(s, random_doubles(), {});
}
void f64_shortest_fixed_to_chars(benchmark::State& s) {
  to_chars_loop(s, random_doubles(), to_chars_fixed<double>);
}
// Values of everyday size, where fixed notation has no long runs of zeros.
void f64_shortest_fixed_moderate_vela(benchmark::State& s) {
  vela_format<vela::core::fmt::Display>(s, moderate_doubles(), {});
}
void f64_shortest_fixed_moderate_to_chars(benchmark::State& s) {
  to_chars_loop(s, moderate_doubles(), to_chars_fixed<double>);
}
// Shortest digits in exponent notation, the same text on every side.
template <class T>
void shortest_exp_vela(benchmark::State& s) {
  vela_format<vela::core::fmt::LowerExp>(s, same_text_values<T>(), {});
}
template <class T, size_t (*Peer)(T, char*)>
void shortest_exp_peer(benchmark::State& s) {
  const auto& values = same_text_values<T>();
  size_t i = 0;
  char buf[64];
  for (auto _ : s) {
    size_t n = Peer(values[i++ & (N - 1)], buf);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buf[0]);
  }
}
void f64_shortest_debug_vela(benchmark::State& s) {
  vela_format<vela::core::fmt::Debug>(s, random_doubles(), {});
}
void f64_shortest_debug_fmt(benchmark::State& s) {
  fmt_general_loop(s, random_doubles());
}

void f32_shortest_fixed_vela(benchmark::State& s) {
  vela_format<vela::core::fmt::Display>(s, random_floats(), {});
}
void f32_shortest_fixed_to_chars(benchmark::State& s) {
  to_chars_loop(s, random_floats(), to_chars_fixed<float>);
}
void f32_shortest_debug_vela(benchmark::State& s) {
  vela_format<vela::core::fmt::Debug>(s, random_floats(), {});
}
void f32_shortest_debug_fmt(benchmark::State& s) {
  fmt_general_loop(s, random_floats());
}

// ------------------------------------------------------------- precision 6

void f64_fixed6_vela(benchmark::State& s) {
  vela_format<vela::core::fmt::Display>(s, moderate_doubles(), precision_options(6));
}
void f64_fixed6_fmt(benchmark::State& s) {
  size_t i = 0;
  char buf[64];
  for (auto _ : s) {
    auto end = fmt::format_to(buf, "{:.6f}", moderate_doubles()[i++ & (N - 1)]);
    benchmark::DoNotOptimize(end);
  }
}
void f64_fixed6_to_chars(benchmark::State& s) {
  size_t i = 0;
  char buf[64];
  for (auto _ : s) {
    auto r = std::to_chars(buf, buf + sizeof(buf), moderate_doubles()[i++ & (N - 1)],
                           std::chars_format::fixed, 6);
    benchmark::DoNotOptimize(r.ptr);
  }
}
void f64_fixed6_double_conversion(benchmark::State& s) {
  const auto& conv = double_conversion::DoubleToStringConverter::EcmaScriptConverter();
  size_t i = 0;
  char buf[64];
  for (auto _ : s) {
    double_conversion::StringBuilder sb(buf, sizeof(buf));
    conv.ToFixed(moderate_doubles()[i++ & (N - 1)], 6, &sb);
    benchmark::DoNotOptimize(sb.Finalize());
  }
}
void f64_fixed6_snprintf(benchmark::State& s) {
  size_t i = 0;
  char buf[64];
  for (auto _ : s) {
    benchmark::DoNotOptimize(
        std::snprintf(buf, sizeof(buf), "%.6f", moderate_doubles()[i++ & (N - 1)]));
  }
}

// ----------------------------------------------------------------- parsing

template <class Parse>
void parse_loop(benchmark::State& s, const std::vector<std::string>& texts, Parse parse) {
  size_t i = 0;
  for (auto _ : s) {
    const std::string& t = texts[i++ & (N - 1)];
    benchmark::DoNotOptimize(parse(t));
  }
}

double vela_parse(const std::string& t) {
  auto r = vela::core::num::dec2flt::parse_f64(vela::Str(t.data(), t.size()));
  return r.is_ok() ? r.value() : 0.0;
}
double fast_float_parse(const std::string& t) {
  double d = 0;
  fast_float::from_chars(t.data(), t.data() + t.size(), d);
  return d;
}
double from_chars_parse(const std::string& t) {
  double d = 0;
  std::from_chars(t.data(), t.data() + t.size(), d);
  return d;
}
double double_conversion_parse(const std::string& t) {
  static const double_conversion::StringToDoubleConverter conv(
      double_conversion::StringToDoubleConverter::NO_FLAGS, 0.0, 0.0, "inf", "nan");
  int used = 0;
  return conv.StringToDouble(t.data(), static_cast<int>(t.size()), &used);
}
double strtod_parse(const std::string& t) {
  return std::strtod(t.c_str(), nullptr);
}

void parse_random_vela(benchmark::State& s) {
  parse_loop(s, random_texts(), vela_parse);
}
void parse_random_fast_float(benchmark::State& s) {
  parse_loop(s, random_texts(), fast_float_parse);
}
void parse_random_from_chars(benchmark::State& s) {
  parse_loop(s, random_texts(), from_chars_parse);
}
void parse_random_double_conversion(benchmark::State& s) {
  parse_loop(s, random_texts(), double_conversion_parse);
}
void parse_random_strtod(benchmark::State& s) {
  parse_loop(s, random_texts(), strtod_parse);
}

void parse_short_vela(benchmark::State& s) {
  parse_loop(s, short_texts(), vela_parse);
}
void parse_short_fast_float(benchmark::State& s) {
  parse_loop(s, short_texts(), fast_float_parse);
}
void parse_short_from_chars(benchmark::State& s) {
  parse_loop(s, short_texts(), from_chars_parse);
}
void parse_short_double_conversion(benchmark::State& s) {
  parse_loop(s, short_texts(), double_conversion_parse);
}
void parse_short_strtod(benchmark::State& s) {
  parse_loop(s, short_texts(), strtod_parse);
}

}  // namespace

#define JOB(job, impl) BENCHMARK(job##_##impl)->Name(#job "/" #impl)
JOB(f64_shortest_fixed, vela);
JOB(f64_shortest_fixed, to_chars);
JOB(f64_shortest_fixed_moderate, vela);
JOB(f64_shortest_fixed_moderate, to_chars);
JOB(f64_shortest_debug, vela);
JOB(f64_shortest_debug, fmt);
JOB(f32_shortest_fixed, vela);
JOB(f32_shortest_fixed, to_chars);
JOB(f32_shortest_debug, vela);
JOB(f32_shortest_debug, fmt);
BENCHMARK(shortest_exp_vela<double>)->Name("f64_shortest_exp/vela");
BENCHMARK(shortest_exp_peer<double, exp_to_chars<double>>)->Name("f64_shortest_exp/to_chars");
BENCHMARK(shortest_exp_peer<double, exp_fmt<double>>)->Name("f64_shortest_exp/fmt");
BENCHMARK(shortest_exp_peer<double, exp_double_conversion<double>>)
    ->Name("f64_shortest_exp/double_conversion");
BENCHMARK(shortest_exp_vela<float>)->Name("f32_shortest_exp/vela");
BENCHMARK(shortest_exp_peer<float, exp_to_chars<float>>)->Name("f32_shortest_exp/to_chars");
BENCHMARK(shortest_exp_peer<float, exp_fmt<float>>)->Name("f32_shortest_exp/fmt");
BENCHMARK(shortest_exp_peer<float, exp_double_conversion<float>>)
    ->Name("f32_shortest_exp/double_conversion");
JOB(f64_fixed6, vela);
JOB(f64_fixed6, fmt);
JOB(f64_fixed6, to_chars);
JOB(f64_fixed6, double_conversion);
JOB(f64_fixed6, snprintf);
JOB(parse_random, vela);
JOB(parse_random, fast_float);
JOB(parse_random, from_chars);
JOB(parse_random, double_conversion);
JOB(parse_random, strtod);
JOB(parse_short, vela);
JOB(parse_short, fast_float);
JOB(parse_short, from_chars);
JOB(parse_short, double_conversion);
JOB(parse_short, strtod);

BENCHMARK_MAIN();
