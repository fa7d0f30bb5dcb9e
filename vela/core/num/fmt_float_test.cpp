/*
 * Checks the float text forms from several independent sides. A table fixes exact strings, a
 * failing sink checks error passing, and parsing the text back must restore the bits. Shortest
 * digits are compared with `std::to_chars`, exact digits with `snprintf`, and the two digit
 * generators with each other. Small helpers reduce foreign text to digits and an exponent, or to
 * this library's exponent style, before comparing. The random generators have fixed seeds.
 */
#include "vela/core/num/fmt_float.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "vela/core/num/dec2flt/dec2flt.h"
#include "vela/core/num/flt2dec/strategy/dragon.h"
#include "vela/core/num/flt2dec/strategy/grisu.h"
#include "vela/core/num/fmt_float_test_util.h"

namespace {

using vela::f16;
using vela::f32;
using vela::f64;
using vela::u16;
using vela::u32;
using vela::u64;
using vela::core::fmt::Alignment;
using vela::core::fmt::Debug;
using vela::core::fmt::Display;
using vela::core::fmt::LowerExp;
using vela::core::fmt::UpperExp;
using vela::core::num::test_util::render;
using vela::core::num::test_util::Spec;
namespace dec2flt = vela::core::num::dec2flt;
namespace flt2dec = vela::core::num::flt2dec;

f16 f16_from_bits(u16 b) {
  return f16::from_bits(b);
}

Spec prec(u16 p) {
  return Spec().precision(p);
}

// One rendering and the exact text it must give.
struct Case {
  // `name` only labels a failure. `got` is filled while the table is built, so every rendering has
  // finished before the first comparison.
  const char* name;
  std::string got;
  std::string want;
};

TEST(FloatFmt, EdgeCasesByteForByte) {
  const f64 nan = std::numeric_limits<f64>::quiet_NaN();
  const f64 inf = std::numeric_limits<f64>::infinity();
  const f64 max = DBL_MAX;
  const f64 min_sub = std::numeric_limits<f64>::denorm_min();
  // Rounding works on the stored binary value. 0.25 to one digit is a true tie and goes to the
  // even "0.2", while 0.05 is stored slightly above 0.05 and gives "0.1". A carry may move the
  // exponent: 9.99 with one fraction digit becomes "1.0e1". For the 16-bit 65504 the neighbours
  // are 32 apart, so 65500 already reads back as the same value and the last digits are zeros.
  const Case cases[] = {
      {"display 1.0", render<Display>(1.0), "1"},
      {"display 0.1", render<Display>(0.1), "0.1"},
      {"display 1e16", render<Display>(1e16), "10000000000000000"},
      {"display 1e-7", render<Display>(1e-7), "0.0000001"},
      {"display max", render<Display>(max), "17976931348623157" + std::string(292, '0')},
      {"display -0.0", render<Display>(-0.0), "-0"},
      {"display nan", render<Display>(nan), "NaN"},
      {"display nan +", render<Display>(nan, Spec().plus()), "NaN"},
      {"display -nan", render<Display>(-nan), "NaN"},
      {"display inf", render<Display>(inf), "inf"},
      {"display inf +", render<Display>(inf, Spec().plus()), "+inf"},
      {"display -inf", render<Display>(-inf), "-inf"},
      {"display 0 +", render<Display>(0.0, Spec().plus()), "+0"},
      {"debug 1.0", render<Debug>(1.0), "1.0"},
      {"debug -0.0", render<Debug>(-0.0), "-0.0"},
      {"debug 1e15", render<Debug>(1e15), "1000000000000000.0"},
      {"debug 1e16", render<Debug>(1e16), "1e16"},
      {"debug 1e-4", render<Debug>(1e-4), "0.0001"},
      {"debug 1e-5", render<Debug>(1e-5), "1e-5"},
      {"debug 0.3", render<Debug>(0.3), "0.3"},
      {"debug inf", render<Debug>(inf), "inf"},
      {"debug nan", render<Debug>(nan), "NaN"},
      {"debug min subnormal", render<Debug>(min_sub), "5e-324"},
      {"debug max", render<Debug>(max), "1.7976931348623157e308"},
      {"debug 1.0 .2", render<Debug>(1.0, prec(2)), "1.00"},
      {"display 0.5 .0", render<Display>(0.5, prec(0)), "0"},
      {"display 1.5 .0", render<Display>(1.5, prec(0)), "2"},
      {"display 2.5 .0", render<Display>(2.5, prec(0)), "2"},
      {"display 0.25 .1", render<Display>(0.25, prec(1)), "0.2"},
      {"display 0.05 .1", render<Display>(0.05, prec(1)), "0.1"},
      {"display 0.006 .2", render<Display>(0.006, prec(2)), "0.01"},
      {"display 0.0001 .2", render<Display>(0.0001, prec(2)), "0.00"},
      {"display 9.5 .0", render<Display>(9.5, prec(0)), "10"},
      {"display -0.0 .2", render<Display>(-0.0, prec(2)), "-0.00"},
      {"display 1.0 .1000", render<Display>(1.0, prec(1000)), "1." + std::string(1000, '0')},
      {"display min subnormal .1074", render<Display>(min_sub, prec(1074)).substr(0, 12),
       "0.0000000000"},
      {"lowerexp 1234.5", render<LowerExp>(1234.5), "1.2345e3"},
      {"lowerexp 0.00012", render<LowerExp>(0.00012), "1.2e-4"},
      {"lowerexp 0.0", render<LowerExp>(0.0), "0e0"},
      {"lowerexp 1.0 .3", render<LowerExp>(1.0, prec(3)), "1.000e0"},
      {"lowerexp 0.0 .3", render<LowerExp>(0.0, prec(3)), "0.000e0"},
      {"lowerexp 0.0 .0", render<LowerExp>(0.0, prec(0)), "0e0"},
      {"lowerexp 1.5 .0", render<LowerExp>(1.5, prec(0)), "2e0"},
      {"lowerexp 2.5 .0", render<LowerExp>(2.5, prec(0)), "2e0"},
      {"lowerexp 9.99 .1", render<LowerExp>(9.99, prec(1)), "1.0e1"},
      {"lowerexp -inf +", render<LowerExp>(-inf, Spec().plus()), "-inf"},
      {"lowerexp 1 +", render<LowerExp>(1.0, Spec().plus()), "+1e0"},
      {"upperexp 1e-7", render<UpperExp>(1e-7), "1E-7"},
      {"upperexp 0.0", render<UpperExp>(0.0), "0E0"},
      {"upperexp 1e300 .2", render<UpperExp>(1e300, prec(2)), "1.00E300"},
      {"pad -1.5 08.2", render<Display>(-1.5, Spec().zero().width(8).precision(2)), "-0001.50"},
      {"pad 1.5 6", render<Display>(1.5, Spec().width(6)), "   1.5"},
      {"pad 1.5 <6", render<Display>(1.5, Spec().width(6).align(Alignment::Left)), "1.5   "},
      {"pad 1.5 *^7", render<Display>(1.5, Spec().width(7).fill('*').align(Alignment::Center)),
       "**1.5**"},
      {"pad +inf 06", render<Display>(inf, Spec().zero().width(6).plus()), "+00inf"},
      {"pad 1e-7 e 08", render<LowerExp>(1e-7, Spec().zero().width(8)), "00001e-7"},
      {"f32 debug 0.1", render<Debug>(0.1f), "0.1"},
      {"f32 debug max", render<Debug>(FLT_MAX), "3.4028235e38"},
      {"f32 display 2^24", render<Display>(16777216.0f), "16777216"},
      {"f32 debug 1e16", render<Debug>(1e16f), "1e16"},
      {"f32 debug 1e-4", render<Debug>(1e-4f), "0.0001"},
      {"f32 display 0.1 .20", render<Display>(0.1f, prec(20)), "0.10000000149011611938"},
      {"f16 debug 65504", render<Debug>(f16_from_bits(0x7BFF)), "65500.0"},
      {"f16 debug 0.0001", render<Debug>(f16_from_bits(0x068E)), "0.0001"},
      {"f16 debug below 0.0001", render<Debug>(f16_from_bits(0x068D)), "9.996e-5"},
      {"f16 debug inf", render<Debug>(f16_from_bits(0x7C00)), "inf"},
      {"f16 display 0.1", render<Display>(f16_from_bits(0x2E66)), "0.1"},
      {"f16 display 0.1 .10", render<Display>(f16_from_bits(0x2E66), prec(10)), "0.0999755859"},
      {"f16 lowerexp min subnormal", render<LowerExp>(f16_from_bits(0x0001)), "6e-8"},
  };
  // EXPECT rather than ASSERT, so one run reports all the wrong rows.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// A sink that fails at the n-th write: the error comes back unchanged.
class FailingSink : public vela::core::fmt::Write {
 public:
  // `ok_writes` is how many writes succeed before the first failure; 0 fails at once.
  explicit FailingSink(int ok_writes) : left_(ok_writes) {}
  vela::core::fmt::Result write_str(vela::Str) override {
    // The count is tested before it drops: starting at 2, two writes see 2 and 1 and pass, and the
    // third sees 0 and fails. Later writes see negative counts and fail too.
    if (left_-- <= 0) return vela::core::fmt::err();
    return vela::core::fmt::ok();
  }

 private:
  int left_;
};

TEST(FloatFmt, SinkErrorsPropagate) {
  {
    // With no width the text goes out in a single write, so the very first write has to fail to
    // test this path.
    FailingSink sink(0);
    vela::core::fmt::Formatter f(sink);
    EXPECT_TRUE(Display<f64>::fmt(-1.5, f).is_err());
  }
  // Padded output takes several writes (fill, sign, digits); a failure at
  // any of them is the result.
  for (int ok_writes = 0; ok_writes < 10; ok_writes++) {
    // All limits from 0 to 9 must fail, which requires at least ten writes. "-1.5" in width 10 has
    // six fill characters, a sign and the three pieces "1", "." and "5", written one by one.
    // Fewer, larger writes in the padding code would make the higher limits succeed and this test
    // fail.
    FailingSink sink(ok_writes);
    vela::core::fmt::Formatter f(sink, Spec().width(10).o);
    EXPECT_TRUE(Display<f64>::fmt(-1.5, f).is_err()) << ok_writes;
  }
}

// Every 16-bit pattern: the shortest forms read back as the same value.
TEST(FloatFmt, F16AllPatternsRoundTrip) {
  // The counter is wider than 16 bits because a u16 would wrap from 0xFFFF to 0 and the loop would
  // not end.
  for (u32 b = 0; b < 0x10000; b++) {
    u16 bits = static_cast<u16>(b);
    f16 v = f16_from_bits(bits);
    // With the sign masked off, 0x7C00 is infinity and larger patterns are not-a-number.
    bool nan = (bits & 0x7FFF) > 0x7C00;
    for (const std::string& text : {render<Display>(v), render<LowerExp>(v), render<Debug>(v)}) {
      auto r = dec2flt::parse_f16_bits(vela::Str(text.data(), text.size()));
      ASSERT_TRUE(r.is_ok()) << text;
      u16 back = r.value();
      if (nan) {
        // The text "NaN" carries neither sign nor payload, so only the class of the value can
        // survive the round trip.
        EXPECT_GT(back & 0x7FFF, 0x7C00) << text;
      } else {
        // Comparing bits rather than values also tells -0 from 0.
        ASSERT_EQ(back, bits) << text;
      }
    }
  }
}

// Digits and decimal exponent of a scientific text "d.ddde[+-]x".
std::pair<std::string, int> sci_digits(const std::string& s) {
  // The sign is skipped and the point dropped, so "-1.25e-7" gives {"125", -7}, a description of
  // the magnitude alone.
  std::string digits;
  size_t i = 0;
  if (s[i] == '-') i++;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; i++) {
    if (s[i] != '.') digits += s[i];
  }
  // `atoi` accepts a sign and leading zeros, so "e+05" and "e5" both give 5. Text without an
  // exponent counts as exponent 0.
  int exp = i < s.size() ? std::atoi(s.c_str() + i + 1) : 0;
  return {digits, exp};
}

template <class T>
std::string to_chars_sci(T v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::scientific);
  // `to_chars` writes no terminating zero, so the end has to come from `r.ptr`.
  return std::string(buf, r.ptr);
}

// The exact decimal digits of v (every float is a finite decimal).
std::string exact_digits(f64 v) {
  char buf[1200];
  // An f64 has at most 767 significant digits, so 1100 fraction digits print the value without
  // rounding. The zeros after its last digit are then stripped, and at least one digit stays.
  // Sign, point and exponent still fit in the 1200 bytes.
  std::snprintf(buf, sizeof(buf), "%.1100e", v);
  std::string d = sci_digits(buf).first;
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  return d;
}

// Shortest digits equal to to_chars'. The one allowed difference: when the
// value lies exactly halfway between the two nearest shortest candidates,
// to_chars picks the even one and these digits the upper one.
template <class T, class Bits>
void expect_shortest_like_to_chars(T v) {
  std::string ours = render<LowerExp>(v);
  std::string theirs = to_chars_sci(v);
  auto a = sci_digits(ours), b = sci_digits(theirs);
  if (a == b) return;
  std::string exact = exact_digits(static_cast<f64>(v));
  // Take 1125899906842624.25: `to_chars` ends in 4.2 and ours in 4.3. The exact digits are those
  // of `to_chars` followed by a single 5, which proves the tie. Both digit strings have the same
  // length, so comparing them as text orders them as numbers.
  bool tie = a.second == b.second && a.first.size() == b.first.size() && exact == b.first + "5" &&
             a.first > b.first;
  // A failed ASSERT leaves only this helper, so the calling loop goes on to its next value. `Bits`
  // must have the size of `T` for the cast to compile.
  ASSERT_TRUE(tie) << ours << " vs " << theirs << " bits " << std::hex
                   << __builtin_bit_cast(Bits, v);
}

TEST(FloatFmt, ShortestMatchesToChars) {
  std::mt19937_64 rng(12345);
  // Some literals are not representable: 9007199254740993 is 2^53 + 1, halfway between two
  // doubles, and is stored as 2^53. `DBL_TRUE_MIN` and 5e-324 are the same value.
  const f64 specials64[] = {DBL_MIN,
                            DBL_MAX,
                            DBL_TRUE_MIN,
                            1.0,
                            0.1,
                            0.3,
                            1e23,
                            9007199254740993.0,
                            5e-324,
                            2.2250738585072009e-308,
                            1.7976931348623157e308,
                            123456.789};
  for (f64 v : specials64) expect_shortest_like_to_chars<f64, u64>(v);
  // 16777217 is 2^24 + 1, the f32 counterpart of the halfway literal above, and is stored as 2^24.
  const f32 specials32[] = {FLT_MIN, FLT_MAX,     FLT_TRUE_MIN,    1.0f,          0.1f,
                            0.3f,    16777217.0f, 1.17549435e-38f, 3.4028235e38f, 7.038531e-26f};
  for (f32 v : specials32) expect_shortest_like_to_chars<f32, u32>(v);
  for (int i = 0; i < 200000; i++) {
    u64 b = rng();
    f64 v = __builtin_bit_cast(f64, b);
    // A skipped f64 also skips the f32 taken from the same draw.
    if (!std::isfinite(v) || v == 0) continue;
    expect_shortest_like_to_chars<f64, u64>(v);
    // The low 32 bits of the draw serve as an f32 pattern of their own; this is not a conversion
    // of `v`.
    f32 w = __builtin_bit_cast(f32, static_cast<u32>(b));
    if (!std::isfinite(w) || w == 0) continue;
    expect_shortest_like_to_chars<f32, u32>(w);
  }
  // Powers of two, where the lower neighbour is closer.
  for (int e = -1074; e <= 1023; e++) expect_shortest_like_to_chars<f64, u64>(std::ldexp(1.0, e));
  // The range runs from the smallest subnormal, 2^-149, to the largest f32 power, 2^127, so
  // `ldexp` stays exact throughout.
  for (int e = -149; e <= 127; e++) {
    expect_shortest_like_to_chars<f32, u32>(std::ldexp(1.0f, e));
  }
}

// glibc's exponent "e+05" as ours "e5".
std::string normalize_glibc_exp(const std::string& s) {
  size_t e = s.find('e');
  // "inf" and fixed notation have no 'e' and pass through unchanged.
  if (e == std::string::npos) return s;
  std::string out = s.substr(0, e + 1);
  size_t i = e + 1;
  // A minus is kept and a plus dropped. The step after it passes over the sign, which printf
  // always writes in an exponent. Leading zeros then go, except for a last digit: "e-05" becomes
  // "e-5" and "e+00" becomes "e0".
  if (s[i] == '-') out += '-';
  i++;
  while (i + 1 < s.size() && s[i] == '0') i++;
  return out + s.substr(i);
}

std::string glibc(const char* format, int precision, f64 v) {
  // The buffer has to hold the longest request. A value below 1e300 with 1100 fraction digits
  // takes about 1400 characters.
  std::string s(2000, '\0');
  int n = std::snprintf(s.data(), s.size(), format, precision, v);
  // `snprintf` returns the length without the terminator, so this cuts off the terminator and the
  // unused filler.
  s.resize(n);
  return s;
}

// Random finite values: bit patterns over the whole range, short decimals, and
// exact binary fractions that land on rounding ties.
f64 random_value(std::mt19937_64& rng) {
  switch (rng() % 4) {
    case 0: {
      // Draws again while the pattern is an infinity or not-a-number, about once in 2048 draws.
      f64 v;
      do v = __builtin_bit_cast(f64, rng());
      while (!std::isfinite(v));
      return v;
    }
    case 1:
      // Up to eight decimal digits over 10^0 to 10^11. This case can also give zero.
      return static_cast<f64>(rng() % 100000000) / std::pow(10.0, static_cast<int>(rng() % 12));
    case 2:
      // An odd number up to 8191 over 2^0 to 2^19. 5/2 at precision 0 and 1/4 at precision 1 are
      // exact ties of this kind.
      return std::ldexp(static_cast<f64>(rng() % 4096 * 2 + 1), -static_cast<int>(rng() % 20));
    default:
      // The shift leaves 53 bits, which an f64 holds exactly, and the scale runs from 2^-100 to
      // 2^99.
      return std::ldexp(static_cast<f64>(rng() >> 11), static_cast<int>(rng() % 200) - 100);
  }
}

TEST(FloatFmt, ExactMatchesSnprintf) {
  std::mt19937_64 rng(777);
  for (int i = 0; i < 30000; i++) {
    f64 v = random_value(rng);
    // Outside the raw bit patterns `random_value` gives no negative numbers, so half of the values
    // are negated here.
    if (rng() & 1) v = -v;
    u16 p = static_cast<u16>(rng() % 41);
    ASSERT_EQ(render<Display>(v, prec(p)), glibc("%.*f", p, v)) << p;
    ASSERT_EQ(render<LowerExp>(v, prec(p)), normalize_glibc_exp(glibc("%.*e", p, v))) << p;
    // Narrowing may round, underflow to zero or overflow to infinity; the overflow is skipped
    // below.
    f32 w = static_cast<f32>(v);
    if (std::isfinite(w)) {
      // `printf` has no f32 form, but widening to f64 is exact, so the expected text is that of
      // the same value.
      ASSERT_EQ(render<Display>(w, prec(p)), glibc("%.*f", p, static_cast<f64>(w))) << p;
      ASSERT_EQ(render<LowerExp>(w, prec(p)), normalize_glibc_exp(glibc("%.*e", p, w))) << p;
    }
  }
  // A few large precisions, reaching every significant digit of tiny values.
  for (int i = 0; i < 300; i++) {
    f64 v = random_value(rng);
    // 770 and 1100 go past the 767 significant digits an f64 can have, so these cases also check
    // the zeros that follow.
    for (u16 p : {60, 120, 340, 770, 1100}) {
      ASSERT_EQ(render<LowerExp>(v, prec(p)), normalize_glibc_exp(glibc("%.*e", p, v))) << p;
      if (std::fabs(v) < 1e300) {
        ASSERT_EQ(render<Display>(v, prec(p)), glibc("%.*f", p, v)) << p;
      }
    }
  }
}

// Grisu's proven results agree with Dragon's exact computation.
TEST(FloatFmt, GrisuAgreesWithDragon) {
  namespace grisu = flt2dec::strategy::grisu;
  namespace dragon = flt2dec::strategy::dragon;
  std::mt19937_64 rng(4242);
  // Refusals are counted instead of failing the test, since the `_opt` functions may decline a
  // value that Dragon then has to decide.
  int shortest_fallbacks = 0, exact_fallbacks = 0;
  for (int i = 0; i < 100000; i++) {
    f64 v = std::fabs(random_value(rng));
    auto dr = flt2dec::decoder::decode(v);
    // `random_value` gives finite numbers only, so the one value this can drop is zero.
    if (dr.full.kind != flt2dec::decoder::FullDecodedKind::Finite) continue;
    const auto& d = dr.full.finite;
    // 17 digits are enough for any f64 to read back. Each generator has its own buffer, so neither
    // result can overwrite the other.
    vela::u8 a[17], b[17];
    auto g = grisu::format_shortest_opt(d, vela::MutSlice<vela::u8>(a));
    auto s = dragon::format_shortest(d, vela::MutSlice<vela::u8>(b));
    if (g.is_some()) {
      ASSERT_EQ(std::string(a, a + g->len), std::string(b, b + s.len)) << v;
      // The digits alone do not fix the value: "15" could be 1.5 or 150, so the exponents must
      // agree too.
      ASSERT_EQ(g->exp, s.exp) << v;
    } else {
      shortest_fallbacks++;
    }
    vela::u8 c[32], e[32];
    size_t n = 1 + rng() % 30;
    // Half of the draws use the lowest i16, far below any decimal exponent of an f64; the rest use
    // a limit from -20 to 19.
    vela::i16 limit = (rng() & 1) ? static_cast<vela::i16>(-32768)
                                  : static_cast<vela::i16>(static_cast<int>(rng() % 40) - 20);
    auto ge = grisu::format_exact_opt(d, vela::MutSlice<vela::u8>(c, n), limit);
    auto de = dragon::format_exact(d, vela::MutSlice<vela::u8>(e, n), limit);
    if (ge.is_some()) {
      ASSERT_EQ(std::string(c, c + ge->len), std::string(e, e + de.len)) << v << " n=" << n;
      ASSERT_EQ(ge->exp, de.exp) << v;
    } else {
      exact_fallbacks++;
    }
  }
  // Grisu decides almost every shortest case by itself.
  EXPECT_LT(shortest_fallbacks, 3000);
  // At least one refusal has to occur, or the sample would no longer reach inputs that Grisu
  // leaves undecided.
  EXPECT_GT(exact_fallbacks, 0);
}

// A sample of the random 64-bit round trip run by tools/float_roundtrip.
TEST(FloatFmt, F64RandomRoundTripSample) {
  std::mt19937_64 rng(99);
  for (int i = 0; i < 200000; i++) {
    u64 bits = rng();
    f64 v = __builtin_bit_cast(f64, bits);
    // Not-a-number is left out because its payload is not printed. Infinities stay in and must
    // read back from "inf" and "-inf".
    if (std::isnan(v)) continue;
    for (const std::string& text : {render<Display>(v), render<Debug>(v), render<LowerExp>(v)}) {
      auto r = dec2flt::parse_f64(vela::Str(text.data(), text.size()));
      ASSERT_TRUE(r.is_ok()) << text;
      ASSERT_EQ(__builtin_bit_cast(u64, r.value()), bits) << text;
    }
  }
}

}  // namespace
