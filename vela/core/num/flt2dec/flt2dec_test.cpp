/*
 * Tests the digit layouts, rounding, extended-precision arithmetic, power table, decoder and
 * assertions of the float conversion code. The layout tests turn literal digits into parts and
 * flatten these into a string with the helper text(), so they need no digit generator. The power
 * table is compared with exact big integers, and the panic tests compare whole messages, which
 * ties them to the wording of the assertions.
 */
#include "vela/core/num/flt2dec/flt2dec.h"

#include <gtest/gtest.h>

#include <string>

#include "vela/core/num/bignum.h"
#include "vela/core/num/diy_float.h"
#include "vela/core/num/flt2dec/strategy/dragon.h"
#include "vela/core/num/flt2dec/strategy/grisu.h"
#include "vela/core/num/fmt_float_test_util.h"

namespace {

using vela::i16;
using vela::MutSlice;
using vela::Slice;
using vela::u64;
using vela::u8;
using vela::core::num::bignum::Big32x40;
using vela::core::num::diy_float::Fp;
namespace flt2dec = vela::core::num::flt2dec;
namespace grisu = flt2dec::strategy::grisu;
using flt2dec::Part;
using vela::core::num::test_util::panic_message;

// The text of a list of parts.
std::string text(Slice<Part> parts) {
  // Expands each kind of part by hand, so an expected string covers the order, the content and the
  // zero counts of the parts at once.
  std::string s;
  for (const Part& p : parts) {
    switch (p.kind()) {
      case Part::Kind::Zero:
        s += std::string(p.zeros(), '0');
        break;
      case Part::Kind::Num:
        s += std::to_string(p.value());
        break;
      case Part::Kind::Copy:
        s += std::string(reinterpret_cast<const char*>(p.bytes().data()), p.bytes().len());
        break;
    }
  }
  return s;
}

Slice<u8> digits(const char* s) {
  return Slice<u8>(reinterpret_cast<const u8*>(s), __builtin_strlen(s));
}

// The cases put the point before, inside, right after and beyond the digits, each time against a
// different fraction request. "123" with exp 5 and two fraction digits needs both zero runs:
// 12300.00.
TEST(FloatFlt2dec, DigitsToDecStr) {
  struct {
    const char* digits;
    i16 exp;
    size_t frac;
    const char* want;
  } const cases[] = {
      {"123", -2, 0, "0.00123"}, {"123", -2, 7, "0.0012300"}, {"123", 0, 2, "0.123"},
      {"123", 1, 0, "1.23"},     {"123", 1, 4, "1.2300"},     {"123", 3, 0, "123"},
      {"123", 3, 1, "123.0"},    {"123", 5, 2, "12300.00"},   {"5", 0, 0, "0.5"},
  };
  for (const auto& c : cases) {
    flt2dec::PartsBuf<4> parts;
    EXPECT_EQ(text(flt2dec::digits_to_dec_str(digits(c.digits), c.exp, c.frac, parts.slice())),
              c.want)
        << c.digits << " " << c.exp << " " << c.frac;
  }
}

// The printed exponent is one below the given one, because the point moves behind the first digit:
// "12" with exp 310 prints e309.
TEST(FloatFlt2dec, DigitsToExpStr) {
  struct {
    const char* digits;
    i16 exp;
    size_t min;
    bool upper;
    const char* want;
  } const cases[] = {
      {"123", 1, 0, false, "1.23e0"},      {"123", -3, 0, true, "1.23E-4"},
      {"1", 1, 0, false, "1e0"},           {"1", 1, 3, false, "1.00e0"},
      {"12", 310, 5, false, "1.2000e309"}, {"1", -323, 0, false, "1e-324"},
  };
  for (const auto& c : cases) {
    flt2dec::PartsBuf<6> parts;
    EXPECT_EQ(
        text(flt2dec::digits_to_exp_str(digits(c.digits), c.exp, c.min, c.upper, parts.slice())),
        c.want)
        << c.digits;
  }
}

TEST(FloatFlt2dec, RoundUp) {
  struct {
    const char* in;
    const char* out;
    u8 carry;
  } const cases[] = {
      {"123", "124", 0}, {"129", "130", 0}, {"199", "200", 0}, {"999", "100", '0'}, {"", "", '1'},
  };
  for (const auto& c : cases) {
    // round_up works in place, so each case gets its own writable copy. The empty case must leave
    // the string empty and report '1' through the return value alone.
    std::string buf = c.in;
    u8 carry = flt2dec::round_up(MutSlice<u8>(reinterpret_cast<u8*>(buf.data()), buf.size()));
    EXPECT_EQ(buf, c.out);
    EXPECT_EQ(carry, c.carry);
  }
}

TEST(FloatFlt2dec, FpArithmetic) {
  Fp a{0x8000000000000000ull, 0}, b{0xC000000000000001ull, 3};
  Fp p = a.mul(b);  // the high half, rounded by the low half's top bit
  // The full product is 0x6000000000000000 followed by a low half of exactly 2^63, so rounding
  // adds one. Dropping 64 bits makes the exponent 0 + 3 + 64 = 67.
  EXPECT_EQ(p.f, 0x6000000000000001ull);
  EXPECT_EQ(p.e, 67);
  Fp n = Fp{1, 10}.normalize();
  // Normalizing moves the one set bit up 63 places and lowers the exponent by the same amount, 10
  // - 63 = -53.
  EXPECT_EQ(n.f, 0x8000000000000000ull);
  EXPECT_EQ(n.e, -53);
  Fp t = Fp{3, 5}.normalize_to(2);
  // Going from exponent 5 to 2 shifts by three places: 3 * 8 = 24.
  EXPECT_EQ(t.f, 24u);
  EXPECT_EQ(t.e, 2);
}

// Each cached power is the rounded 64-bit significand of 10^k: checked
// exactly with big integers as |f * 2^e - 10^k| < 2^e.
TEST(FloatFlt2dec, CachedPow10FollowsItsRule) {
  EXPECT_EQ(grisu::CACHED_POW10[0].e, -1087);
  EXPECT_EQ(grisu::CACHED_POW10[grisu::CACHED_POW10_LEN - 1].e, 1039);
  for (size_t i = 0; i < grisu::CACHED_POW10_LEN; i++) {
    const auto& c = grisu::CACHED_POW10[i];
    // The powers must run in steps of 8 from 10^-308, with none left out or out of order.
    ASSERT_EQ(c.k, -308 + 8 * static_cast<int>(i));
    // The top bit must be set, so each significand uses all 64 bits.
    ASSERT_TRUE(c.f >> 63);
    // Scale both sides to integers: lhs = f * 2^max(e,0) * 10^max(-k,0),
    // rhs = 10^max(k,0) * 2^max(-e,0); the error bound is 2^max(e,0) * 10^max(-k,0).
    Big32x40 lhs = Big32x40::from_u64(c.f), rhs = Big32x40::from_small(1);
    // The unit starts as one step of c.f and is scaled along with lhs, so it remains the error
    // bound after the fractions are cleared.
    Big32x40 unit = Big32x40::from_small(1);
    if (c.e > 0) {
      lhs.mul_pow2(c.e);
      unit.mul_pow2(c.e);
    } else {
      rhs.mul_pow2(-c.e);
    }
    if (c.k < 0) {
      flt2dec::strategy::dragon::mul_pow10(lhs, -c.k);
      flt2dec::strategy::dragon::mul_pow10(unit, -c.k);
    } else {
      flt2dec::strategy::dragon::mul_pow10(rhs, c.k);
    }
    // The smaller number is taken from the larger, so the difference cannot be negative whichever
    // way the power was rounded.
    Big32x40 diff = lhs >= rhs ? Big32x40(lhs).sub(rhs) : Big32x40(rhs).sub(lhs);
    ASSERT_TRUE(diff < unit) << c.k;
  }
  // The lookup lands every reachable exponent in the window.
  for (int e = -1137; e <= 960; e++) {
    // Multiplying two Fp values adds their exponents and 64, so the window is shifted by e + 64
    // before the lookup. The sum below undoes that shift and must land between ALPHA and GAMMA,
    // both included.
    auto cp = grisu::cached_power(static_cast<i16>(grisu::ALPHA - e - 64),
                                  static_cast<i16>(grisu::GAMMA - e - 64));
    int scaled = e + cp.fp.e + 64;
    ASSERT_GE(scaled, grisu::ALPHA) << e;
    ASSERT_LE(scaled, grisu::GAMMA) << e;
  }
}

TEST(FloatFlt2decPanics, AssertionsPanicWithTheirTexts) {
  u8 buf[1024];
  flt2dec::Decoded zero_mant{0, 1, 1, 0, true};
  EXPECT_EQ(
      panic_message([&] { (void)grisu::format_shortest_opt(zero_mant, MutSlice<u8>(buf, 17)); }),
      "assertion failed: d.mant > 0");
  flt2dec::Decoded ok{2, 1, 1, 0, true};
  // Sixteen bytes is one short of MAX_SIG_DIGITS, so this checks the exact edge.
  EXPECT_EQ(panic_message([&] { (void)grisu::format_shortest_opt(ok, MutSlice<u8>(buf, 16)); }),
            "assertion failed: buf.len() >= MAX_SIG_DIGITS");
  // 2^61 is the smallest significand that the check rejects.
  flt2dec::Decoded big{u64{1} << 61, 1, 1, 0, true};
  EXPECT_EQ(panic_message([&] { (void)grisu::format_exact_opt(big, MutSlice<u8>(buf, 4), 0); }),
            "assertion failed: d.mant < (1 << 61)");
  EXPECT_EQ(panic_message([&] { (void)grisu::format_exact_opt(ok, MutSlice<u8>(buf, 0), 0); }),
            "assertion failed: !buf.is_empty()");
  flt2dec::PartsBuf<6> parts;
  EXPECT_EQ(
      panic_message([&] { (void)flt2dec::digits_to_dec_str(digits(""), 0, 0, parts.slice()); }),
      "assertion failed: !buf.is_empty()");
  EXPECT_EQ(
      panic_message([&] { (void)flt2dec::digits_to_dec_str(digits("01"), 0, 0, parts.slice()); }),
      "assertion failed: buf[0] > b'0'");
  // The storage holds six parts, but the slice passed on claims three, one below the limit.
  EXPECT_EQ(panic_message([&] {
              (void)flt2dec::digits_to_dec_str(digits("1"), 0, 0, MutSlice<Part>(parts.data(), 3));
            }),
            "assertion failed: parts.len() >= 4");
  EXPECT_EQ(panic_message([&] {
              (void)flt2dec::digits_to_exp_str(digits("1"), 0, 0, false,
                                               MutSlice<Part>(parts.data(), 5));
            }),
            "assertion failed: parts.len() >= 6");
  // The smallest subnormal has exponent -1075, so its bound is 21 + 806 = 827 digits and a buffer
  // of 100 must be refused.
  auto v = flt2dec::decoder::decode(5e-324);
  flt2dec::PartsBuf<4> p4;
  EXPECT_EQ(panic_message([&] {
              (void)flt2dec::to_exact_fixed_str(v, flt2dec::Sign::Minus, 0, MutSlice<u8>(buf, 100),
                                                p4.slice());
            }),
            "assertion failed: buf.len() >= maxlen");
  // Raising the exponent from 0 to 1 would need a right shift, which normalize_to refuses.
  EXPECT_EQ(panic_message([&] {
              (void)(Fp{1, 0}.normalize_to(1));
            }),
            "assertion failed: edelta >= 0");
}

TEST(FloatFlt2dec, Decode) {
  using flt2dec::decoder::decode;
  using flt2dec::decoder::FullDecodedKind;
  auto one = decode(1.0);  // a power of two: the lower neighbour is closer
  // The significand 2^52 is scaled by 4, so the lower half-gap is 1 and the upper one 2, and the
  // exponent falls from -52 to -54.
  EXPECT_EQ(one.full.finite, (flt2dec::Decoded{u64{1} << 54, 1, 2, -54, true}));
  auto odd = decode(1.0000000000000002);
  // The significand is odd, so the bounds themselves do not belong to the interval and inclusive
  // is false.
  EXPECT_EQ(odd.full.finite, (flt2dec::Decoded{((u64{1} << 52) + 1) * 2, 1, 1, -53, false}));
  auto sub = decode(5e-324);  // subnormals are always inclusive
  // The fraction 1 is doubled to 2 with exponent -(1023 + 52) = -1075, which is still 2^-1074.
  EXPECT_EQ(sub.full.finite, (flt2dec::Decoded{2, 1, 1, -1075, true}));
  EXPECT_TRUE(decode(-0.0).negative);
  EXPECT_EQ(decode(-0.0).full.kind, FullDecodedKind::Zero);
  EXPECT_EQ(decode(__builtin_inf()).full.kind, FullDecodedKind::Infinite);
  EXPECT_EQ(decode(__builtin_nan("")).full.kind, FullDecodedKind::Nan);
  auto f16 = flt2dec::decoder::decode_f16_bits(0x3C00);  // 1.0
  // The same rule with 10 fraction bits: 2^10 * 4 = 2^12 and exponent 15 - 15 - 10 - 2 = -12.
  EXPECT_EQ(f16.full.finite, (flt2dec::Decoded{u64{1} << 12, 1, 2, -12, true}));
}

}  // namespace
