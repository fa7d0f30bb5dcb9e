#include "vela/core/num/flt2dec/strategy/schubfach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "vela/core/num/flt2dec/strategy/grisu.h"
#include "vela/core/num/fmt_float_test_util.h"

// The scaled-product generator against the Grisu/Dragon reference on a sample of every float
// type; tools/float_roundtrip runs the whole of the 32-bit patterns and many more doubles.
namespace {

using vela::f16;
using vela::f32;
using vela::f64;
using vela::u16;
using vela::u32;
using vela::u64;
using vela::u8;
using vela::core::fmt::Display;
using vela::core::num::test_util::render;
namespace flt2dec = vela::core::num::flt2dec;
namespace schubfach = flt2dec::strategy::schubfach;
using flt2dec::decoder::Decoded;
using flt2dec::decoder::DecodeResult;
using flt2dec::decoder::FullDecodedKind;

std::string digits_of(flt2dec::Digits d, const u8* buf) {
  return std::string(buf, buf + d.len) + "e" + std::to_string(d.exp);
}

// The generator decides `d` by itself, with the reference's digits.
void expect_decided_like_reference(const Decoded& d, const char* what) {
  u8 a[flt2dec::MAX_SIG_DIGITS], b[flt2dec::MAX_SIG_DIGITS];
  auto ours = schubfach::format_shortest_opt(d, vela::MutSlice<u8>(a));
  ASSERT_TRUE(ours.is_some()) << what << " mant=" << d.mant << " exp=" << d.exp;
  auto ref = flt2dec::strategy::grisu::format_shortest(d, vela::MutSlice<u8>(b));
  ASSERT_EQ(digits_of(*ours, a), digits_of(ref, b)) << what;
}

void expect_bits(const DecodeResult& r, const char* what) {
  if (r.full.kind == FullDecodedKind::Finite) expect_decided_like_reference(r.full.finite, what);
}

TEST(ShortestDigits, EveryF16) {
  for (u32 b = 0; b < 0x10000; b++) {
    expect_bits(flt2dec::decoder::decode_f16_bits(static_cast<u16>(b)), "f16");
  }
}

TEST(ShortestDigits, F32Sample) {
  for (u64 b = 0; b < (u64{1} << 32); b += 1021) {
    expect_bits(flt2dec::decoder::decode(__builtin_bit_cast(f32, static_cast<u32>(b))), "f32");
  }
  for (int e = -149; e <= 127; e++)
    expect_bits(flt2dec::decoder::decode(std::ldexp(1.0f, e)), "2^e");
}

TEST(ShortestDigits, F64Sample) {
  std::mt19937_64 rng(2024);
  for (int i = 0; i < 100000; i++)
    expect_bits(flt2dec::decoder::decode(__builtin_bit_cast(f64, rng())), "random");
  // Every power of two: the lower neighbour is closer (and, at the smallest normal exponent,
  // the record still says so).
  for (int e = -1074; e <= 1023; e++)
    expect_bits(flt2dec::decoder::decode(std::ldexp(1.0, e)), "2^e");
  for (u64 f = 1; f < 2000; f++) {
    expect_bits(flt2dec::decoder::decode(__builtin_bit_cast(f64, f)), "small subnormal");
    expect_bits(flt2dec::decoder::decode(__builtin_bit_cast(f64, (u64{1} << 52) - f)),
                "large subnormal");
  }
  for (int q = -70; q <= 80; q++) {
    int k = (q * 315653) >> 20;
    for (int i = 0; i < 40; i++) {
      u64 c = (u64{1} << 52) | (rng() >> 12);
      // Exact ties between two shortest candidates: c = odd * 2^(k - 1 - q).
      int j = k - 1 - q;
      if (k <= 0 && j >= 0 && j < 52) {
        u64 t = ((c >> (j + 1)) << (j + 1)) | (u64{1} << j);
        expect_bits(flt2dec::decoder::decode(std::ldexp(static_cast<f64>(t), q)), "tie");
      }
      // An end of the interval on a multiple of 10 (2c + 1 divisible by 5, q >= 2), and
      // products that scale to an exact integer (c divisible by 5^k, k > 0).
      if (q >= 2) {
        u64 e = c;
        while ((2 * e + 1) % 5 != 0) e++;
        expect_bits(flt2dec::decoder::decode(std::ldexp(static_cast<f64>(e), q)), "end");
      }
      if (k > 0 && k < 23) {
        u64 p5 = 1;
        for (int n = 0; n < k; n++) p5 *= 5;
        u64 m = (c / p5) * p5;
        if (m >= (u64{1} << 52)) {
          expect_bits(flt2dec::decoder::decode(std::ldexp(static_cast<f64>(m), q)), "integer");
        }
      }
    }
  }
}

TEST(ShortestDigits, TheUpperCandidateOnAnExactTie) {
  // (2^52 + 1) / 4 lies halfway between ...624.2 and ...624.3, both inside its interval.
  EXPECT_EQ(render<Display>(1125899906842624.25), "1125899906842624.3");
  // Scaling by 10^20 is exact here and lands on an integer: 1e20 is decided without help.
  expect_bits(flt2dec::decoder::decode(1e20), "1e20");
  EXPECT_EQ(render<Display>(1e22), "10000000000000000000000");
}

TEST(ShortestDigits, RecordsOfNoFloatGoToTheReference) {
  const Decoded others[] = {
      {100, 3, 3, 0, true},                    // wider bounds than a float's
      {1, 1, 1, 0, false},                     // no room below
      {u64{1} << 57, 1, 1, -60, true},         // a wider significand
      {(u64{1} << 53) + 6, 1, 1, 1200, true},  // beyond every float's exponent
  };
  for (const Decoded& d : others) {
    u8 a[flt2dec::MAX_SIG_DIGITS], b[flt2dec::MAX_SIG_DIGITS];
    EXPECT_TRUE(schubfach::format_shortest_opt(d, vela::MutSlice<u8>(a)).is_none());
    if (d.mant > d.minus && d.exp < 900) {
      auto ours = schubfach::format_shortest(d, vela::MutSlice<u8>(a));
      auto ref = flt2dec::strategy::grisu::format_shortest(d, vela::MutSlice<u8>(b));
      EXPECT_EQ(digits_of(ours, a), digits_of(ref, b));
    }
  }
  u8 small[flt2dec::MAX_SIG_DIGITS - 1];
  EXPECT_TRUE(schubfach::format_shortest_opt(flt2dec::decoder::decode(1.5).full.finite,
                                             vela::MutSlice<u8>(small))
                  .is_none());
}

}  // namespace
