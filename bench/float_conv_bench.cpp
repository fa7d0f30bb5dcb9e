// Float formatting and parsing beside their peers: {fmt}, std::to_chars,
// double-conversion and snprintf for formatting; fast_float,
// std::from_chars, double-conversion and strtod for parsing.
//
// Each job is named "<job>/<implementation>"; every iteration converts one
// value of a fixed pseudo-random set, so the times are per conversion.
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
#include <vector>

#include "vela/core/fmt/formatter.h"
#include "vela/core/num/dec2flt/dec2flt.h"
#include "vela/core/num/fmt_float.h"

namespace {

// Every table below is filled to exactly N entries, because the loops index with i & (N - 1) and
// check no bounds: i = 4097 reads entry 1.
constexpr size_t N = 4096;  // a power of two, so the index wraps with a mask

// Random finite doubles over the whole exponent range.
const std::vector<double>& random_doubles() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(1);
    std::vector<double> out;
    while (out.size() < N) {
      // All 64 random bits become the double, which spreads the exponents evenly instead of the
      // values. Patterns that are infinities or NaNs are dropped below, so the loop counts the
      // values kept, not the draws.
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
      // Only the low 32 bits of each draw are used, to match the width of a float.
      float f = __builtin_bit_cast(float, static_cast<uint32_t>(rng()));
      if (std::isfinite(f)) out.push_back(f);
    }
    return out;
  }();
  return v;
}

// Values of everyday size for fixed notation: |x| < 10^6.
const std::vector<double>& moderate_doubles() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(3);
    // The engine's sequence is fixed by the C++ standard but the distribution's algorithm is not,
    // so these values can differ between standard libraries.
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
      // Without a format argument, to_chars picks the shorter of fixed and scientific notation. It
      // writes no terminator, so the string is built from the range up to r.ptr.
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
      // The position may equal the length, which means no point at all: "123" becomes ".123",
      // "1.23", "12.3" or stays "123".
      size_t point = rng() % (s.size() + 1);
      if (point < s.size()) s.insert(point, ".");
      // About one text in four gets an exponent, from -10 to 9; a negative one brings its own
      // minus sign, as in "e-7".
      if (rng() % 4 == 0) s += "e" + std::to_string(static_cast<int>(rng() % 20) - 10);
      if (rng() % 3 == 0) s = "-" + s;
      out.push_back(s);
    }
    return out;
  }();
  return v;
}

// Appends each piece at len, since one conversion may arrive in several writes. Nothing checks the
// bounds: the size of buf must exceed the longest text of one conversion, and the caller must set
// len back to 0 between conversions.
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

// Trait is the formatting trait itself (Display, LowerExp or Debug), so the conversion is chosen
// at compile time and no format string is involved. The caller's options apply to every value.
template <template <class> class Trait, class T>
void vela_format(benchmark::State& state, const std::vector<T>& values,
                 vela::core::fmt::FormattingOptions o) {
  size_t i = 0;
  BufSink sink;
  for (auto _ : state) {
    // Without this reset the texts would pile up in the shared sink until memcpy ran past the end
    // of buf.
    sink.len = 0;
    // A new Formatter per value, so its construction counts in the time of each conversion.
    vela::core::fmt::Formatter f(sink, o);
    benchmark::DoNotOptimize(Trait<T>::fmt(values[i++ & (N - 1)], f));
    // Marks the text as used as well as the returned result, so the writes into the buffer are not
    // left without a reader.
    benchmark::DoNotOptimize(sink.buf[0]);
  }
}

// Sets the flag together with the number. The shortest jobs pass {} instead and ask for no
// precision.
vela::core::fmt::FormattingOptions precision_options(uint16_t p) {
  vela::core::fmt::FormattingOptions o;
  o.flags |= vela::core::fmt::flags::PRECISION;
  o.precision = p;
  return o;
}

// ---------------------------------------------------------------- shortest
//
// Shortest digits, compared in the same notation on both sides: fixed notation (Display,
// beside std::to_chars fixed), exponent notation (LowerExp, beside std::to_chars scientific and
// double-conversion's shortest exponential) and the notation that switches to an exponent for
// values from 1e16 and below 1e-4 (Debug, beside {fmt}'s "{}", which switches at the same
// points).

template <class T, class Fn>
void to_chars_loop(benchmark::State& s, const std::vector<T>& values, Fn fn) {
  size_t i = 0;
  // Fixed notation of the extreme doubles runs to some 330 characters.
  char buf[512];
  for (auto _ : s) {
    // The error code is not looked at: if buf were too small, to_chars would return its end
    // pointer and the loop would time a failed conversion.
    auto r = fn(buf, buf + sizeof(buf), values[i++ & (N - 1)]);
    benchmark::DoNotOptimize(r.ptr);
  }
}
// The 64 bytes suffice because "{}" switches to an exponent for very large and very small values;
// the shortest text of a double then takes no more than 24 characters.
template <class T>
void fmt_general_loop(benchmark::State& s, const std::vector<T>& values) {
  size_t i = 0;
  char buf[64];
  for (auto _ : s) {
    auto end = fmt::format_to(buf, "{}", values[i++ & (N - 1)]);
    benchmark::DoNotOptimize(end);
  }
}
// Gives the overloaded std::to_chars a single signature that can be passed as Fn. With no
// precision argument it writes the fewest digits that read back as the same value.
template <class T>
auto to_chars_fixed(char* first, char* last, T v) {
  return std::to_chars(first, last, v, std::chars_format::fixed);
}
// The same wrapper for exponent notation, whose exponent has at least two digits: 1500.0 gives
// "1.5e+03".
template <class T>
auto to_chars_scientific(char* first, char* last, T v) {
  return std::to_chars(first, last, v, std::chars_format::scientific);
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
void f64_shortest_exp_vela(benchmark::State& s) {
  vela_format<vela::core::fmt::LowerExp>(s, random_doubles(), {});
}
void f64_shortest_exp_to_chars(benchmark::State& s) {
  to_chars_loop(s, random_doubles(), to_chars_scientific<double>);
}
void f64_shortest_exp_double_conversion(benchmark::State& s) {
  const auto& conv = double_conversion::DoubleToStringConverter::EcmaScriptConverter();
  size_t i = 0;
  char buf[64];
  for (auto _ : s) {
    // A builder keeps its write position, so each conversion needs a new one over the same buffer.
    double_conversion::StringBuilder sb(buf, sizeof(buf));
    // A digit count of -1 asks for the shortest digits instead of a fixed number of them.
    conv.ToExponential(random_doubles()[i++ & (N - 1)], -1, &sb);
    // Finalize adds the terminating zero and returns the start of the text; to_chars does neither,
    // so this small step is part of the time here.
    benchmark::DoNotOptimize(sb.Finalize());
  }
}
void f64_shortest_debug_vela(benchmark::State& s) {
  vela_format<vela::core::fmt::Debug>(s, random_doubles(), {});
}
void f64_shortest_debug_fmt(benchmark::State& s) {
  fmt_general_loop(s, random_doubles());
}

// The values stay floats all the way, which matters for the digits: 0.1f is "0.1" as a float but
// 0.10000000149011612 once widened to double.
void f32_shortest_fixed_vela(benchmark::State& s) {
  vela_format<vela::core::fmt::Display>(s, random_floats(), {});
}
void f32_shortest_fixed_to_chars(benchmark::State& s) {
  to_chars_loop(s, random_floats(), to_chars_fixed<float>);
}
void f32_shortest_exp_vela(benchmark::State& s) {
  vela_format<vela::core::fmt::LowerExp>(s, random_floats(), {});
}
void f32_shortest_exp_to_chars(benchmark::State& s) {
  to_chars_loop(s, random_floats(), to_chars_scientific<float>);
}
void f32_shortest_debug_vela(benchmark::State& s) {
  vela_format<vela::core::fmt::Debug>(s, random_floats(), {});
}
void f32_shortest_debug_fmt(benchmark::State& s) {
  fmt_general_loop(s, random_floats());
}

// ------------------------------------------------------------- precision 6

void f64_fixed6_vela(benchmark::State& s) {
  // Six decimals of values below 10^6 in size make texts of about 15 characters at most, such as
  // "-999999.123456", so the 64-byte buffers of the peers are ample.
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
    // An explicit precision changes the task: the exact value is rounded to six decimals, as
    // printf does, and trailing zeros are kept.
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
    // ToFixed refuses values of 10^60 and more, another reason to use the moderate set here and
    // not the full exponent range.
    conv.ToFixed(moderate_doubles()[i++ & (N - 1)], 6, &sb);
    benchmark::DoNotOptimize(sb.Finalize());
  }
}
// The format string is interpreted at run time on every call, which is part of what this job
// measures.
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

// A parse error becomes 0.0, so that this parser has the same plain signature as its peers and
// fits parse_loop.
double vela_parse(const std::string& t) {
  auto r = vela::core::num::dec2flt::parse_f64(vela::Str(t.data(), t.size()));
  return r.is_ok() ? r.value() : 0.0;
}
// The returned status is ignored; d starts at 0, which is the result for a text that is not a
// number.
double fast_float_parse(const std::string& t) {
  double d = 0;
  fast_float::from_chars(t.data(), t.data() + t.size(), d);
  return d;
}
// std::from_chars accepts a leading minus but not a leading plus; neither text set contains the
// latter.
double from_chars_parse(const std::string& t) {
  double d = 0;
  std::from_chars(t.data(), t.data() + t.size(), d);
  return d;
}
double double_conversion_parse(const std::string& t) {
  // Built once and reused by every call. NO_FLAGS allows no surrounding spaces or trailing junk;
  // the two zeros are the results for an empty text and for an invalid one.
  static const double_conversion::StringToDoubleConverter conv(
      double_conversion::StringToDoubleConverter::NO_FLAGS, 0.0, 0.0, "inf", "nan");
  // StringToDouble must be given a place for the number of characters it consumed; the count is
  // not needed.
  int used = 0;
  return conv.StringToDouble(t.data(), static_cast<int>(t.size()), &used);
}
// The only parser here that takes no length, so it relies on the terminator from c_str(). It also
// reads the decimal point by the current locale, which is "C" when a program starts.
double strtod_parse(const std::string& t) {
  return std::strtod(t.c_str(), nullptr);
}

// These texts mostly carry 16 or 17 significant digits with exponents across the whole range of
// double, too much for a single exact floating-point step.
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

// At most five digits and a power of ten between -15 and 9, point included: ".12345e-10" is 12345
// / 10^15. Both numbers are exact in a double, so one division or multiplication already gives the
// correctly rounded result.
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

// Joins the two words into the function name and the benchmark name: JOB(f64_fixed6, fmt)
// registers f64_fixed6_fmt as "f64_fixed6/fmt". A new job therefore needs a function named in
// exactly this pattern.
#define JOB(job, impl) BENCHMARK(job##_##impl)->Name(#job "/" #impl)
JOB(f64_shortest_fixed, vela);
JOB(f64_shortest_fixed, to_chars);
JOB(f64_shortest_fixed_moderate, vela);
JOB(f64_shortest_fixed_moderate, to_chars);
JOB(f64_shortest_exp, vela);
JOB(f64_shortest_exp, to_chars);
JOB(f64_shortest_exp, double_conversion);
JOB(f64_shortest_debug, vela);
JOB(f64_shortest_debug, fmt);
JOB(f32_shortest_fixed, vela);
JOB(f32_shortest_fixed, to_chars);
JOB(f32_shortest_exp, vela);
JOB(f32_shortest_exp, to_chars);
JOB(f32_shortest_debug, vela);
JOB(f32_shortest_debug, fmt);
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
