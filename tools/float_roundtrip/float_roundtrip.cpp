// Round-trip and reference runs of the float conversions, too long for the test suite.
//
//   float_roundtrip f32-all [THREADS]
//       every one of the 2^32 32-bit patterns
//   float_roundtrip f16-all
//       every one of the 2^16 16-bit patterns
//   float_roundtrip f64-random [COUNT] [THREADS] [SEED]
//       COUNT random 64-bit patterns (default 10,000,000)
//   float_roundtrip f64-fixed [COUNT] [THREADS] [SEED]
//       COUNT random doubles of moderate size (2^-70 to 2^70) and as many exact ties
//       (odd / 2^(p+1) at precision p), each with precision 0 to 20
//   float_roundtrip f64-constructed [PER_EXPONENT] [THREADS] [SEED]
//       every power of two and every subnormal at the ends of the range, and, for every
//       binary exponent, PER_EXPONENT (default 20,000) values built to be exact ties
//       between two shortest candidates, to have an end of their rounding interval on a
//       short decimal, or to scale to an exact integer
//
// Each value is checked three ways:
//  - reference: the shortest digits of the scaled-product generator must be the digits of
//    the Grisu/Dragon reference, and Display, Debug, LowerExp and UpperExp must be the
//    texts assembled from the reference digits, byte for byte;
//  - round trip: every non-NaN text parses back to the same bits (a NaN to a NaN);
//  - peer: the shortest digits are those of std::to_chars, except on an exact tie between
//    two shortest candidates, where these digits take the upper one (ties are counted).
// The generator's fallbacks to the reference (it could not decide) are counted too. With a
// precision (f32-all at precisions 0, 3 and 9; f64-fixed) Display must be the text of the
// reference exact rendering. Exits 1 on any failure.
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
#include "vela/core/num/flt2dec/flt2dec.h"
#include "vela/core/num/flt2dec/strategy/grisu.h"
#include "vela/core/num/flt2dec/strategy/schubfach.h"
#include "vela/core/num/fmt_float.h"

namespace {

namespace flt2dec = vela::core::num::flt2dec;
using flt2dec::decoder::DecodeResult;
using flt2dec::decoder::FullDecodedKind;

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

std::string parts_text(vela::Str sign, vela::Slice<vela::core::num::fmt::Part> parts) {
  using Kind = vela::core::num::fmt::Part::Kind;
  std::string s(sign.data(), sign.len());
  for (const auto& p : parts) {
    switch (p.kind()) {
      case Kind::Zero:
        s.append(p.zeros(), '0');
        break;
      case Kind::Num:
        s += std::to_string(p.value());
        break;
      case Kind::Copy:
        s.append(reinterpret_cast<const char*>(p.bytes().data()), p.bytes().len());
        break;
    }
  }
  return s;
}

// The four shortest texts of a finite non-zero value assembled from the reference digits.
struct Texts {
  std::string display, debug, lower_exp, upper_exp;
};
Texts reference_texts(const DecodeResult& v, bool far_from_one) {
  uint8_t buf[flt2dec::MAX_SIG_DIGITS];
  flt2dec::Digits d =
      flt2dec::strategy::grisu::format_shortest(v.full.finite, vela::MutSlice<uint8_t>(buf));
  vela::Slice<uint8_t> digits(buf, d.len);
  vela::Str sign = v.negative ? vela::Str("-") : vela::Str();
  flt2dec::PartsBuf<6> parts;
  Texts t;
  t.display = parts_text(sign, flt2dec::digits_to_dec_str(digits, d.exp, 0, parts.slice()));
  t.debug =
      far_from_one
          ? parts_text(sign, flt2dec::digits_to_exp_str(digits, d.exp, 0, false, parts.slice()))
          : parts_text(sign, flt2dec::digits_to_dec_str(digits, d.exp, 1, parts.slice()));
  t.lower_exp =
      parts_text(sign, flt2dec::digits_to_exp_str(digits, d.exp, 0, false, parts.slice()));
  t.upper_exp = parts_text(sign, flt2dec::digits_to_exp_str(digits, d.exp, 0, true, parts.slice()));
  return t;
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
  std::atomic<uint64_t> checked{0}, failures{0}, ties{0}, fallbacks{0};
  std::mutex print;
};

template <class T>
struct Format;
template <>
struct Format<vela::f16> {
  using Bits = uint16_t;
  static DecodeResult decode(Bits b) { return flt2dec::decoder::decode_f16_bits(b); }
  static bool far(Bits b) { return vela::core::num::fmt_float::far_from_one_f16_bits(b); }
  static bool parse(const std::string& t, Bits& out) {
    auto r = vela::core::num::dec2flt::parse_f16_bits(vela::Str(t.data(), t.size()));
    if (r.is_err()) return false;
    out = r.value();
    return true;
  }
  static bool is_nan(Bits b) { return (b & 0x7FFF) > 0x7C00; }
};
template <>
struct Format<float> {
  using Bits = uint32_t;
  static DecodeResult decode(Bits b) {
    return flt2dec::decoder::decode(__builtin_bit_cast(float, b));
  }
  static bool far(Bits b) {
    return vela::core::num::fmt_float::far_from_one(__builtin_bit_cast(float, b));
  }
  static bool parse(const std::string& t, Bits& out) {
    auto r = vela::core::num::dec2flt::parse_f32(vela::Str(t.data(), t.size()));
    if (r.is_err()) return false;
    out = __builtin_bit_cast(Bits, r.value());
    return true;
  }
  static bool is_nan(Bits b) { return std::isnan(__builtin_bit_cast(float, b)); }
};
template <>
struct Format<double> {
  using Bits = uint64_t;
  static DecodeResult decode(Bits b) {
    return flt2dec::decoder::decode(__builtin_bit_cast(double, b));
  }
  static bool far(Bits b) {
    return vela::core::num::fmt_float::far_from_one(__builtin_bit_cast(double, b));
  }
  static bool parse(const std::string& t, Bits& out) {
    auto r = vela::core::num::dec2flt::parse_f64(vela::Str(t.data(), t.size()));
    if (r.is_err()) return false;
    out = __builtin_bit_cast(Bits, r.value());
    return true;
  }
  static bool is_nan(Bits b) { return std::isnan(__builtin_bit_cast(double, b)); }
};

// Display with precision p against the reference exact rendering.
template <class T>
std::string check_fixed(T v, size_t p) {
  BufSink sink;
  vela::core::fmt::FormattingOptions o;
  o.flags |= vela::core::fmt::flags::PRECISION;
  o.precision = static_cast<uint16_t>(p);
  vela::core::fmt::Formatter f(sink, o);
  if (vela::core::fmt::Display<T>::fmt(v, f).is_err()) return " fixed-error";
  std::string ours(sink.buf, sink.len);
  uint8_t buf[flt2dec::MAX_EXACT_DIGITS];
  flt2dec::PartsBuf<4> parts;
  DecodeResult d = Format<T>::decode(__builtin_bit_cast(typename Format<T>::Bits, v));
  auto x = flt2dec::to_exact_fixed_str(d, flt2dec::Sign::Minus, p, vela::MutSlice<uint8_t>(buf),
                                       parts.slice());
  std::string ref = parts_text(x.sign, x.parts);
  if (ours != ref) return " fixed" + std::to_string(p) + "(" + ours + " != " + ref + ")";
  return "";
}

template <class T>
void check(typename Format<T>::Bits bits, Stats& st) {
  using F = Format<T>;
  using Bits = typename F::Bits;
  T v = __builtin_bit_cast(T, bits);
  const bool nan = F::is_nan(bits);
  std::string why;
  std::string texts[4] = {render<vela::core::fmt::Display>(v), render<vela::core::fmt::Debug>(v),
                          render<vela::core::fmt::LowerExp>(v),
                          render<vela::core::fmt::UpperExp>(v)};

  // Round trip.
  for (const std::string& t : texts) {
    Bits back;
    if (!F::parse(t, back)) {
      why += " parse(" + t + ")";
    } else if (nan ? !F::is_nan(back) : back != bits) {
      why += " roundtrip(" + t + ")";
    }
  }

  DecodeResult d = F::decode(bits);
  if (d.full.kind == FullDecodedKind::Finite) {
    // Reference digits and texts.
    uint8_t ours[flt2dec::MAX_SIG_DIGITS], ref[flt2dec::MAX_SIG_DIGITS];
    auto opt = flt2dec::strategy::schubfach::format_shortest_opt(d.full.finite,
                                                                 vela::MutSlice<uint8_t>(ours));
    if (opt.is_none()) st.fallbacks++;
    flt2dec::Digits a =
        flt2dec::strategy::schubfach::format_shortest(d.full.finite, vela::MutSlice<uint8_t>(ours));
    flt2dec::Digits b =
        flt2dec::strategy::grisu::format_shortest(d.full.finite, vela::MutSlice<uint8_t>(ref));
    if (a.len != b.len || a.exp != b.exp || std::memcmp(ours, ref, a.len) != 0) why += " digits";
    Texts r = reference_texts(d, F::far(bits));
    if (texts[0] != r.display) why += " display(" + r.display + ")";
    if (texts[1] != r.debug) why += " debug(" + r.debug + ")";
    if (texts[2] != r.lower_exp) why += " lower_exp(" + r.lower_exp + ")";
    if (texts[3] != r.upper_exp) why += " upper_exp(" + r.upper_exp + ")";

    if constexpr (sizeof(T) == 4) {
      for (size_t p : {0, 3, 9}) why += check_fixed(v, p);
    }

    // The peer, which breaks exact ties the other way.
    if constexpr (sizeof(T) > 2) {
      char buf[64];
      auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::scientific);
      std::string ours_d, theirs_d;
      int ours_e, theirs_e;
      sci_digits(texts[2], ours_d, ours_e);
      sci_digits(std::string(buf, res.ptr), theirs_d, theirs_e);
      if (ours_d != theirs_d || ours_e != theirs_e) {
        bool tie = ours_e == theirs_e && ours_d.size() == theirs_d.size() && ours_d > theirs_d &&
                   exact_digits(static_cast<double>(v)) == theirs_d + "5";
        if (tie) {
          st.ties++;
        } else {
          why += " to_chars(" + std::string(buf, res.ptr) + ")";
        }
      }
    }
  }
  st.checked++;
  if (!why.empty()) {
    st.failures++;
    std::lock_guard<std::mutex> g(st.print);
    std::fprintf(stderr, "FAIL bits=0x%" PRIx64 ": %s | %s | %s | %s:%s\n",
                 static_cast<uint64_t>(bits), texts[0].c_str(), texts[1].c_str(), texts[2].c_str(),
                 texts[3].c_str(), why.c_str());
  }
}

unsigned default_threads() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

// Runs body(t) on `threads` threads and waits.
template <class Body>
void parallel(unsigned threads, Body body) {
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; t++) pool.emplace_back([&, t] { body(t); });
  for (auto& th : pool) th.join();
}

int report(const char* what, Stats& st) {
  std::printf("%s: %" PRIu64 " patterns, %" PRIu64 " failures, %" PRIu64
              " fallbacks to the reference, %" PRIu64 " shortest ties (upper candidate)\n",
              what, st.checked.load(), st.failures.load(), st.fallbacks.load(), st.ties.load());
  return st.failures ? 1 : 0;
}

int run_f32_all(unsigned threads) {
  Stats st;
  parallel(threads, [&](unsigned t) {
    for (uint64_t b = t; b < (uint64_t{1} << 32); b += threads) {
      check<float>(static_cast<uint32_t>(b), st);
    }
  });
  return report("f32-all", st);
}

int run_f16_all() {
  Stats st;
  for (uint32_t b = 0; b < (1u << 16); b++) check<vela::f16>(static_cast<uint16_t>(b), st);
  return report("f16-all", st);
}

int run_f64_random(uint64_t count, unsigned threads, uint64_t seed) {
  Stats st;
  parallel(threads, [&](unsigned t) {
    std::mt19937_64 rng(seed * 1000003 + t);
    for (uint64_t i = t; i < count; i += threads) check<double>(rng(), st);
  });
  std::printf("seed %" PRIu64 "\n", seed);
  return report("f64-random", st);
}

int run_f64_fixed(uint64_t count, unsigned threads, uint64_t seed) {
  Stats st;
  parallel(threads, [&](unsigned t) {
    std::mt19937_64 rng(seed * 7919 + t);
    for (uint64_t i = t; i < count; i += threads) {
      // A moderate value: exponent field within 70 of 1023.
      uint64_t bits = rng();
      uint64_t e = 1023 - 70 + rng() % 141;
      bits = (bits & 0x800FFFFFFFFFFFFFull) | (e << 52);
      size_t p = rng() % 21;
      std::string why = check_fixed(__builtin_bit_cast(double, bits), p);
      // An exact tie at precision p: odd / 2^(p+1), times 10^p a half.
      uint64_t odd = (rng() >> (11 + rng() % 50)) | 1;
      double tie = std::ldexp(static_cast<double>(odd), -static_cast<int>(p) - 1);
      why += check_fixed(tie, p);
      why += check_fixed(-tie, p);
      st.checked += 3;
      if (!why.empty()) {
        st.failures++;
        std::lock_guard<std::mutex> g(st.print);
        std::fprintf(stderr, "FAIL bits=0x%" PRIx64 " tie=%a p=%zu:%s\n", bits, tie, p,
                     why.c_str());
      }
    }
  });
  return report("f64-fixed", st);
}

// ------------------------------------------------------------- constructed doubles

constexpr uint64_t HIDDEN = uint64_t{1} << 52;

// The double c * 2^q for a significand c in [2^52, 2^53) and q in the normal range.
uint64_t make(uint64_t c, int q) {
  return (static_cast<uint64_t>(q + 1075) << 52) | (c & (HIDDEN - 1));
}

// floor(q * log10 2).
int floor_log10_pow2(int q) {
  return (q * 315653) >> 20;
}

// Solutions c in [2^52, 2^53) of c = r (mod m), at most n of them spread over the range.
void spread(uint64_t r, uint64_t m, uint64_t n, std::mt19937_64& rng, std::vector<uint64_t>& out) {
  uint64_t first = HIDDEN + ((r + m - HIDDEN % m) % m);
  if (first >= 2 * HIDDEN) return;
  uint64_t count = (2 * HIDDEN - 1 - first) / m + 1;
  if (count <= n) {
    for (uint64_t i = 0; i < count; i++) out.push_back(first + i * m);
  } else {
    for (uint64_t i = 0; i < n; i++) out.push_back(first + (rng() % count) * m);
  }
}

// x with (a * x) % m == b % m for m a power of 5 (a and m coprime), by the inverse.
uint64_t solve_mod(uint64_t a, uint64_t b, uint64_t m) {
  // Extended Euclid on (a mod m, m).
  __int128 t = 0, nt = 1, r = m, nr = a % m;
  while (nr != 0) {
    __int128 q = r / nr;
    __int128 tmp = t - q * nt;
    t = nt;
    nt = tmp;
    tmp = r - q * nr;
    r = nr;
    nr = tmp;
  }
  if (t < 0) t += m;
  return static_cast<uint64_t>((static_cast<unsigned __int128>(t) * (b % m)) % m);
}

std::vector<uint64_t> constructed(uint64_t per_exponent, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<uint64_t> out;
  // Every power of two, and the subnormals at both ends of their range.
  for (uint64_t e = 0; e < 2047; e++) out.push_back(e << 52);
  for (uint64_t f = 1; f < 100000; f++) {
    out.push_back(f);
    out.push_back(HIDDEN - f);
  }
  for (int q = -1074; q <= 971; q++) {
    std::vector<uint64_t> cs;
    int k = floor_log10_pow2(q);
    // Exact ties: v = c * 2^q = (s + 1/2) * 10^k needs k <= 0 and c = odd * 2^j with
    // j = k - 1 - q, so that 2v * 10^-k = c * 5^-k * 2^(q+1-k) is odd.
    int j = k - 1 - q;
    if (k <= 0 && j >= 0 && j <= 52) {
      uint64_t step = uint64_t{1} << (j + 1);
      spread(uint64_t{1} << j, step, per_exponent, rng, cs);
    }
    // An end of the interval, (2c -+ 1) * 2^(q-1), on a multiple of 10^m for m = k, k + 1 and
    // k + 2 (only k >= 0 allows it): 2c -+ 1 divisible by 5^m, the powers of two coming from
    // 2^(q-1).
    for (int m = k; m <= k + 2; m++) {
      if (m < 0 || m > 22 || q - 1 < m) continue;
      uint64_t p5 = 1;
      for (int i = 0; i < m; i++) p5 *= 5;
      for (int sgn : {-1, 1}) {
        // 2c + sgn = 0 (mod 5^m)
        uint64_t r = solve_mod(2, static_cast<uint64_t>(static_cast<int64_t>(p5) - sgn), p5);
        spread(r, p5, per_exponent / 6, rng, cs);
      }
    }
    // Products that are exact integers for k > 0: c divisible by 5^k (then v * 10^-k is one).
    if (k > 0 && k <= 22) {
      uint64_t p5 = 1;
      for (int i = 0; i < k; i++) p5 *= 5;
      spread(0, p5, per_exponent / 4, rng, cs);
    }
    // c * 2^q as a normal double: the exponent field is q + 1075.
    if (q + 1075 >= 1 && q + 1075 <= 2046) {
      for (uint64_t c : cs) out.push_back(make(c, q));
    }
  }
  return out;
}

int run_f64_constructed(uint64_t per_exponent, unsigned threads, uint64_t seed) {
  std::vector<uint64_t> values = constructed(per_exponent, seed);
  Stats st;
  parallel(threads, [&](unsigned t) {
    for (size_t i = t; i < values.size(); i += threads) {
      check<double>(values[i], st);
      check<double>(values[i] | (uint64_t{1} << 63), st);
    }
  });
  return report("f64-constructed", st);
}

}  // namespace

int main(int argc, char** argv) {
  auto arg = [&](int i, uint64_t def) {
    return argc > i ? std::strtoull(argv[i], nullptr, 10) : def;
  };
  if (argc >= 2 && std::strcmp(argv[1], "f32-all") == 0) {
    return run_f32_all(static_cast<unsigned>(arg(2, default_threads())));
  }
  if (argc >= 2 && std::strcmp(argv[1], "f16-all") == 0) return run_f16_all();
  if (argc >= 2 && std::strcmp(argv[1], "f64-random") == 0) {
    return run_f64_random(arg(2, 10000000), static_cast<unsigned>(arg(3, default_threads())),
                          arg(4, 1));
  }
  if (argc >= 2 && std::strcmp(argv[1], "f64-fixed") == 0) {
    return run_f64_fixed(arg(2, 10000000), static_cast<unsigned>(arg(3, default_threads())),
                         arg(4, 1));
  }
  if (argc >= 2 && std::strcmp(argv[1], "f64-constructed") == 0) {
    return run_f64_constructed(arg(2, 20000), static_cast<unsigned>(arg(3, default_threads())),
                               arg(4, 1));
  }
  std::fprintf(stderr,
               "usage: %s f32-all [THREADS] | f16-all | f64-random [COUNT] [THREADS] [SEED] |"
               " f64-fixed [COUNT] [THREADS] [SEED] | f64-constructed [PER_EXPONENT] [THREADS]"
               " [SEED]\n",
               argv[0]);
  return 2;
}
