#include "vela/core/num/dec2flt/dec2flt.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "vela/core/num/dec2flt/decimal_seq.h"
#include "vela/core/num/dec2flt/float.h"
#include "vela/core/num/dec2flt/lemire.h"
#include "vela/core/num/dec2flt/parse.h"
#include "vela/core/num/dec2flt/slow.h"
#include "vela/core/num/fmt_float_test_util.h"

namespace {

using vela::f32;
using vela::f64;
using vela::Str;
using vela::u16;
using vela::u32;
using vela::u64;
namespace dec2flt = vela::core::num::dec2flt;
using dec2flt::FloatErrorKind;

Str str(const std::string& s) {
  return Str(s.data(), s.size());
}
vela::Slice<vela::u8> bytes(const std::string& s) {
  return vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(s.data()), s.size());
}

u64 bits64(const std::string& s) {
  auto r = dec2flt::parse_f64(str(s));
  EXPECT_TRUE(r.is_ok()) << s;
  return r.is_ok() ? __builtin_bit_cast(u64, r.value()) : 0xDEADull;
}

TEST(FloatParse, ErrorsAndTheirTexts) {
  struct {
    const char* text;
    FloatErrorKind kind;
  } const cases[] = {
      {"", FloatErrorKind::Empty},
      {"+", FloatErrorKind::Invalid},
      {"-", FloatErrorKind::Invalid},
      {".", FloatErrorKind::Invalid},
      {"e5", FloatErrorKind::Invalid},
      {"1e", FloatErrorKind::Invalid},
      {"1e+", FloatErrorKind::Invalid},
      {"1_000", FloatErrorKind::Invalid},
      {" 1", FloatErrorKind::Invalid},
      {"1 ", FloatErrorKind::Invalid},
      {"0x10", FloatErrorKind::Invalid},
      {"++1", FloatErrorKind::Invalid},
      {"infin", FloatErrorKind::Invalid},
      {"nana", FloatErrorKind::Invalid},
      {"-.e1", FloatErrorKind::Invalid},
      {"1.2.3", FloatErrorKind::Invalid},
      {"1e5.0", FloatErrorKind::Invalid},
      {"inf1", FloatErrorKind::Invalid},
      {"12345678901234567890x", FloatErrorKind::Invalid},
  };
  for (const auto& c : cases) {
    auto r64 = dec2flt::parse_f64(Str(c.text));
    auto r32 = dec2flt::parse_f32(Str(c.text));
    auto r16 = dec2flt::parse_f16_bits(Str(c.text));
    ASSERT_TRUE(r64.is_err() && r32.is_err() && r16.is_err()) << c.text;
    EXPECT_EQ(r64.error().kind(), c.kind) << c.text;
    EXPECT_EQ(r32.error().kind(), c.kind) << c.text;
    EXPECT_EQ(r16.error().kind(), c.kind) << c.text;
  }
  using vela::core::num::test_util::render;
  using vela::core::num::test_util::Spec;
  dec2flt::ParseFloatError empty(FloatErrorKind::Empty), invalid(FloatErrorKind::Invalid);
  EXPECT_EQ(render<vela::core::fmt::Display>(empty), "cannot parse float from empty string");
  EXPECT_EQ(render<vela::core::fmt::Display>(invalid), "invalid float literal");
  EXPECT_EQ(render<vela::core::fmt::Debug>(empty), "ParseFloatError { kind: Empty }");
  // Written through pad: width and alignment apply.
  EXPECT_EQ(render<vela::core::fmt::Display>(invalid, Spec().width(23)), "invalid float literal  ");
}

TEST(FloatParse, AcceptedFormsAndSpecialValues) {
  struct {
    const char* text;
    u64 bits;
  } const cases[] = {
      {"1.", 0x3FF0000000000000},
      {".5", 0x3FE0000000000000},
      {"1e5", 0x40F86A0000000000},
      {"1E-5", 0x3EE4F8B588E368F1},
      {"+3.0e+2", 0x4072C00000000000},
      {"-0", 0x8000000000000000},
      {"0.0e-0", 0},
      {"inf", 0x7FF0000000000000},
      {"INF", 0x7FF0000000000000},
      {"Infinity", 0x7FF0000000000000},
      {"infinity", 0x7FF0000000000000},
      {"-inf", 0xFFF0000000000000},
      {"nan", 0x7FF8000000000000},
      {"NaN", 0x7FF8000000000000},
      {"-nan", 0xFFF8000000000000},
      {"1e400", 0x7FF0000000000000},
      {"-1e400", 0xFFF0000000000000},
      {"1e-400", 0},
      {"9007199254740993", 0x4340000000000000},
      {"0.1", 0x3FB999999999999A},
      {"2.2250738585072011e-308", 0x000FFFFFFFFFFFFF},
      {"2.2250738585072014e-308", 0x0010000000000000},
      {"4.9406564584124654e-324", 1},
      {"2.4703282292062328e-324", 1},  // just above half the smallest subnormal
      {"2.4703282292062327e-324", 0},  // just below
      {"1.7976931348623157e308", 0x7FEFFFFFFFFFFFFF},
      {"1.7976931348623158e308", 0x7FEFFFFFFFFFFFFF},
      {"1.7976931348623159e308", 0x7FF0000000000000},
      {"1e99999999999999999999", 0x7FF0000000000000},
      {"1e-99999999999999999999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(bits64(c.text), c.bits) << c.text;
  // Leading zeros are not significant digits: this takes the fast path.
  EXPECT_EQ(bits64("0." + std::string(999, '0') + "1e999"), 0x3FB999999999999Aull);
  EXPECT_EQ(bits64("0." + std::string(44, '0') + "1e45"), 0x3FF0000000000000ull);
  // 32-bit forms.
  EXPECT_EQ(__builtin_bit_cast(u32, dec2flt::parse_f32("-nan").value()), 0xFFC00000u);
  EXPECT_EQ(__builtin_bit_cast(u32, dec2flt::parse_f32("3.4028235e38").value()), 0x7F7FFFFFu);
  EXPECT_EQ(__builtin_bit_cast(u32, dec2flt::parse_f32("3.4028236e38").value()), 0x7F800000u);
  EXPECT_EQ(__builtin_bit_cast(u32, dec2flt::parse_f32("1e-46").value()), 0u);
  EXPECT_EQ(__builtin_bit_cast(u32, dec2flt::parse_f32("16777217").value()), 0x4B800000u);
  // 16-bit forms.
  EXPECT_EQ(dec2flt::parse_f16_bits("65504").value(), 0x7BFF);
  EXPECT_EQ(dec2flt::parse_f16_bits("65520").value(), 0x7C00);  // the halfway point to 2^16
  EXPECT_EQ(dec2flt::parse_f16_bits("65519.99").value(), 0x7BFF);
  EXPECT_EQ(dec2flt::parse_f16_bits("-nan").value(), 0xFE00);
  EXPECT_EQ(dec2flt::parse_f16_bits("5.96e-8").value(), 0x0001);
  EXPECT_EQ(dec2flt::parse_f16_bits("2.9803e-8").value(), 0x0001);  // above half of it
  EXPECT_EQ(dec2flt::parse_f16_bits("2.98e-8").value(), 0x0000);    // below
}

// Exact decimal expansion of a long double (which holds every 64-bit
// midpoint exactly), with enough digits to be exact.
std::string exact_decimal(long double v) {
  std::string s(1200, '\0');
  int n = std::snprintf(s.data(), s.size(), "%.1100Le", v);
  s.resize(n);
  // Drop trailing zeros of the mantissa.
  size_t e = s.find('e');
  size_t end = e;
  while (end > 0 && s[end - 1] == '0') end--;
  if (s[end - 1] == '.') end--;
  return s.substr(0, end) + s.substr(e);
}

void expect_like_strtod(const std::string& s) {
  f64 want = std::strtod(s.c_str(), nullptr);
  auto got = dec2flt::parse_f64(str(s));
  ASSERT_TRUE(got.is_ok()) << s;
  ASSERT_EQ(__builtin_bit_cast(u64, got.value()), __builtin_bit_cast(u64, want)) << s;
  f32 want32 = std::strtof(s.c_str(), nullptr);
  auto got32 = dec2flt::parse_f32(str(s));
  ASSERT_TRUE(got32.is_ok()) << s;
  ASSERT_EQ(__builtin_bit_cast(u32, got32.value()), __builtin_bit_cast(u32, want32)) << s;
}

TEST(FloatParse, MatchesStrtodOnRandomDecimals) {
  std::mt19937_64 rng(2024);
  auto digits = [&](size_t n) {
    std::string d;
    for (size_t i = 0; i < n; i++) d += static_cast<char>('0' + rng() % 10);
    return d;
  };
  for (int i = 0; i < 60000; i++) {
    // Every length from 1 to 40 digits often, longer ones sometimes.
    size_t n = (i % 10 == 0) ? 1 + rng() % 800 : 1 + rng() % 40;
    std::string d = digits(n);
    size_t point = rng() % (n + 1);
    std::string s = d.substr(0, point);
    if (point < n || rng() % 2) s += "." + d.substr(point);
    if (s == ".") s = "0";
    if (rng() % 2) s += "e" + std::to_string(static_cast<int>(rng() % 700) - 350);
    if (rng() % 4 == 0) s = "-" + s;
    expect_like_strtod(s);
  }
}

TEST(FloatParse, MatchesStrtodNearHalfwayPoints) {
  std::mt19937_64 rng(31337);
  for (int i = 0; i < 4000; i++) {
    f64 a;
    do a = std::fabs(__builtin_bit_cast(f64, rng()));
    while (!std::isfinite(a) || a == DBL_MAX);
    if (i % 4 == 0) a = __builtin_bit_cast(f64, rng() % 0x0020000000000000ull);  // subnormal edge
    f64 b = std::nextafter(a, INFINITY);
    long double mid = (static_cast<long double>(a) + static_cast<long double>(b)) / 2;
    std::string m = exact_decimal(mid);
    expect_like_strtod(m);  // the exact tie: to even
    // Perturb the last digit of the mantissa both ways.
    size_t e = m.find('e');
    std::string mant = m.substr(0, e), exp = m.substr(e);
    if (mant.find('.') == std::string::npos) mant += ".";
    expect_like_strtod(mant + "1" + exp);
    expect_like_strtod(mant + "0000000000000000000000000001" + exp);
    // Just below: the digits up to the tie minus one unit far down.
    std::string below = mant;
    size_t k = below.size() - 1;
    while (below[k] == '0' || below[k] == '.') {
      if (below[k] == '0') below[k] = '9';
      k--;
    }
    below[k] -= 1;
    expect_like_strtod(below + "9999999999" + exp);
  }
  // The largest value and its halfway point to overflow.
  expect_like_strtod(exact_decimal(static_cast<long double>(DBL_MAX) +
                                   std::ldexp(static_cast<long double>(1), 970)));
  expect_like_strtod("179769313486231580793728971405301e276");
  // Halfway below the smallest subnormal, exactly and with a nudge.
  expect_like_strtod(exact_decimal(std::ldexp(static_cast<long double>(1), -1075)));
  expect_like_strtod(exact_decimal(std::ldexp(static_cast<long double>(1), -1075)) + "1");
}

TEST(FloatParse, ManyDigitsDoubleCheck) {
  // 19 significant digits plus more: the two Eisel-Lemire runs disagree only
  // when the dropped digits decide the rounding.
  expect_like_strtod("9007199254740992.5000000000000000001");
  expect_like_strtod("9007199254740993.0000000000000000000");
  expect_like_strtod("9007199254740993.0000000000000000001");
  expect_like_strtod("1.00000000000000011102230246251565404236316680908203125");
  expect_like_strtod("1.000000000000000111022302462515654042363166809082031249999");
  expect_like_strtod("1.000000000000000111022302462515654042363166809082031250001");
  expect_like_strtod(
      "0.000000000000000000000000000000000000000000000000000000000000000000000"
      "1234567890123456789012345678901234567890");
  expect_like_strtod(std::string(400, '9') + "e-400");
  expect_like_strtod("1" + std::string(800, '0') + "e-800");
  expect_like_strtod("1" + std::string(800, '0') + "1e-800");
}

// The exact midpoint between two adjacent 16-bit values, in decimal. A
// double holds every such midpoint exactly.
std::string f16_midpoint(u16 lo_bits) {
  auto value = [](u16 b) {
    int e = (b >> 10) & 0x1F;
    int m = b & 0x3FF;
    return e == 0 ? std::ldexp(static_cast<f64>(m), -24)
                  : std::ldexp(static_cast<f64>(m | 0x400), e - 25);
  };
  f64 mid = (value(lo_bits) + value(static_cast<u16>(lo_bits + 1))) / 2;
  char buf[128];
  std::snprintf(buf, sizeof(buf), "%.40e", mid);
  return buf;
}

// Every halfway point of the 16-bit type rounds to the even neighbour, and
// the slightest nudge either way picks the nearer one.
TEST(FloatParse, F16AllHalfwayPoints) {
  for (u32 b = 0; b < 0x7BFF; b++) {
    u16 lo = static_cast<u16>(b);
    std::string m = f16_midpoint(lo);
    size_t e = m.find('e');
    std::string mant = m.substr(0, e), exp = m.substr(e);
    while (mant.back() == '0') mant.pop_back();
    if (mant.back() == '.') mant.pop_back();
    u16 even = (lo & 1) ? static_cast<u16>(lo + 1) : lo;
    ASSERT_EQ(dec2flt::parse_f16_bits(str(mant + exp)).value(), even) << mant + exp;
    // Nudges far below the last digit (which is non-zero after the trim).
    if (mant.find('.') == std::string::npos) mant += ".";
    ASSERT_EQ(dec2flt::parse_f16_bits(str(mant + "000001" + exp)).value(), lo + 1) << mant;
    std::string below = mant;
    if (below.back() == '.') below.pop_back();
    below.back() -= 1;
    if (below.find('.') == std::string::npos) below += ".";
    ASSERT_EQ(dec2flt::parse_f16_bits(str(below + "9999999999" + exp)).value(), lo) << below;
  }
}

TEST(FloatParse, F16TieFarBelowOne) {
  // 2049 * 2^-22 = 0.0004885196685791015625 is exactly halfway between two
  // 16-bit values, at decimal exponent -22 with a 19-digit significand: the
  // even one must win.
  EXPECT_EQ(dec2flt::parse_f16_bits("0.0004885196685791015625").value(), 0x1000);
  EXPECT_EQ(dec2flt::parse_f16_bits("0.00048851966857910156250001").value(), 0x1001);
}

// Explicit exponents keep their value however many digits the significand has: long runs of
// zeros shift the value by their length, and the exponent must be able to shift it back.
TEST(FloatParse, LongExponentsAgainstLongDigitRuns) {
  const std::string zeros(100000, '0');
  const std::string huge = "0." + zeros + "1e1000010";  // 10^900009
  const std::string tiny = "1" + zeros + "e-1000000";   // 10^-900000
  EXPECT_EQ(bits64(huge), 0x7FF0000000000000u);
  EXPECT_EQ(bits64(tiny), 0u);
  EXPECT_EQ(__builtin_bit_cast(u32, dec2flt::parse_f32(str(huge)).value()), 0x7F800000u);
  EXPECT_EQ(__builtin_bit_cast(u32, dec2flt::parse_f32(str(tiny)).value()), 0u);
  EXPECT_EQ(dec2flt::parse_f16_bits(str(huge)).value(), 0x7C00u);
  EXPECT_EQ(dec2flt::parse_f16_bits(str(tiny)).value(), 0u);
  EXPECT_EQ(bits64("-" + huge), 0xFFF0000000000000u);

  // Just above the halfway point between 1 and the next double, behind 700,000 zeros that a
  // seven-digit exponent cancels: only the slow path decides, and it rounds up.
  const std::string halfway = "100000000000000011102230246251565404236316680908203125";
  EXPECT_EQ(bits64("0." + std::string(700000, '0') + halfway + "1e700001"), 0x3FF0000000000001u);
  EXPECT_EQ(bits64("0." + std::string(700000, '0') + halfway + "e700001"), 0x3FF0000000000000u);

  // Beyond any digit count a text in memory can have, the exponent saturates.
  EXPECT_EQ(bits64("0." + zeros + "1e99999999999999999999999999"), 0x7FF0000000000000u);
  EXPECT_EQ(bits64("1" + zeros + "e-99999999999999999999999999"), 0u);
}

TEST(FloatParse, ParseNumber) {
  using dec2flt::number::Number;
  auto parse = [](const std::string& s) { return dec2flt::parse::parse_number(bytes(s)); };
  EXPECT_EQ(*parse("12345678"), (Number{0, 12345678, false, false}));
  EXPECT_EQ(*parse("1234.5678e-3"), (Number{-7, 12345678, false, false}));
  EXPECT_EQ(*parse("1234567812345678.5"), (Number{-1, 12345678123456785, false, false}));
  // Twenty significant digits: the first nineteen are kept.
  EXPECT_EQ(*parse("12345678901234567890"), (Number{1, 1234567890123456789, false, true}));
  EXPECT_EQ(*parse("1.2345678901234567890e5"), (Number{-13, 1234567890123456789, false, true}));
  EXPECT_EQ(*parse("00000000000000000000001"), (Number{0, 1, false, false}));
  // Exponent digits accumulate far beyond any digit count, then saturate.
  EXPECT_EQ(parse("1e123456789")->exponent, 123456789);
  EXPECT_GE(parse("1e99999999999999999999999999")->exponent, dec2flt::number::EXPONENT_SATURATION);
  EXPECT_LE(parse("1e-99999999999999999999999999")->exponent,
            -dec2flt::number::EXPONENT_SATURATION);
  EXPECT_TRUE(parse("1e").is_none());
  EXPECT_TRUE(parse(".").is_none());
  EXPECT_TRUE(parse("").is_none());
}

TEST(FloatParse, DecimalSeqOperations) {
  using dec2flt::decimal_seq::DecimalSeq;
  auto digits = [](const DecimalSeq& d) {
    std::string s;
    for (size_t i = 0; i < d.num_digits; i++) s += static_cast<char>('0' + d.digits[i]);
    return s + "p" + std::to_string(d.decimal_point);
  };
  DecimalSeq d;
  dec2flt::decimal_seq::parse_decimal_seq(bytes("00012.3400e2"), d);
  EXPECT_EQ(digits(d), "1234p4");
  d.left_shift(4);  // * 16
  EXPECT_EQ(digits(d), "19744p5");
  d.right_shift(5);  // / 32
  EXPECT_EQ(digits(d), "617p3");
  EXPECT_EQ(d.round(), 617u);
  d.right_shift(1);
  EXPECT_EQ(digits(d), "3085p3");  // 308.5: a tie, rounds to even
  EXPECT_EQ(d.round(), 308u);
  d.truncated = true;  // dropped digits make it more than half
  EXPECT_EQ(d.round(), 309u);
  dec2flt::decimal_seq::parse_decimal_seq(bytes("0.000" + std::string(30, '1')), d);
  EXPECT_EQ(d.decimal_point, -3);
  EXPECT_EQ(d.num_digits, 30u);
  // More digits than the buffer keeps.
  dec2flt::decimal_seq::parse_decimal_seq(bytes(std::string(900, '7')), d);
  EXPECT_EQ(d.num_digits, DecimalSeq::MAX_DIGITS);
  EXPECT_TRUE(d.truncated);
  EXPECT_EQ(d.decimal_point, 900);
  EXPECT_EQ(d.round(), ~u64{0});
  // The left-shift digit count drops by one below the digits of 5^s.
  dec2flt::decimal_seq::parse_decimal_seq(bytes("124"), d);
  EXPECT_EQ(dec2flt::decimal_seq::number_of_digits_decimal_left_shift(d, 3), 0u);  // 124*8 < 1000
  dec2flt::decimal_seq::parse_decimal_seq(bytes("125"), d);
  EXPECT_EQ(dec2flt::decimal_seq::number_of_digits_decimal_left_shift(d, 3), 1u);
}

TEST(FloatParse, PowerOfFiveTable) {
  namespace table = dec2flt::table;
  // The anchors of the generation rule.
  EXPECT_EQ(table::POWER_OF_FIVE_128[0][0], 0xEEF453D6923BD65Aull);
  EXPECT_EQ(table::POWER_OF_FIVE_128[0][1], 0x113FAA2906A13B3Full);
  EXPECT_EQ(table::POWER_OF_FIVE_128[342][0], 0x8000000000000000ull);
  EXPECT_EQ(table::POWER_OF_FIVE_128[342][1], 0u);
  // Small non-negative powers are exact: 5^q shifted to the top.
  unsigned __int128 p = 1;
  for (int q = 0; q <= 55; q++) {
    unsigned __int128 v = p;
    while (v >> 127 == 0) v <<= 1;
    ASSERT_EQ(table::POWER_OF_FIVE_128[342 + q][0], static_cast<u64>(v >> 64)) << q;
    ASSERT_EQ(table::POWER_OF_FIVE_128[342 + q][1], static_cast<u64>(v)) << q;
    p *= 5;
  }
  for (size_t i = 0; i < table::POWER_OF_FIVE_LEN; i++) {
    ASSERT_TRUE(table::POWER_OF_FIVE_128[i][0] >> 63) << i;
  }
}

TEST(FloatParse, LemireComputeFloat) {
  using dec2flt::float_::BiasedFp;
  using dec2flt::float_::F64;
  // 1 = 2^0: biased exponent 1023, no explicit bits.
  EXPECT_EQ(dec2flt::lemire::compute_float<F64>(0, 1), (BiasedFp{0, 1023}));
  EXPECT_EQ(dec2flt::lemire::compute_float<F64>(-343, 1), (BiasedFp{0, 0}));
  EXPECT_EQ(dec2flt::lemire::compute_float<F64>(309, 1), (BiasedFp{0, 0x7FF}));
  EXPECT_EQ(dec2flt::lemire::compute_float<F64>(5, 0), (BiasedFp{0, 0}));
}

}  // namespace
