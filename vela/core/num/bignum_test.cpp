/*
 * Checks the fixed-size big integer against native 64-bit arithmetic, on the 24-bit instance where
 * the u64 result is exact and carries come up often. Limb arithmetic, Debug text and powers of ten
 * on the 40-limb instance have cases of their own. The random test skips operands that would break
 * a precondition, and the last test provokes those failures and compares the panic text.
 */
#include "vela/core/num/bignum.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "vela/core/num/flt2dec/strategy/dragon.h"
#include "vela/core/num/fmt_float_test_util.h"

namespace {

using vela::u32;
using vela::u64;
using vela::u8;
using vela::core::num::bignum::Big32x40;
using vela::core::num::bignum::FullOps;
using vela::core::num::bignum::tests::Big8x3;
using vela::core::num::test_util::panic_message;
using vela::core::num::test_util::render;

// Folds the limbs from the top down: 0x30, 0x20, 0x01 gives 0x1, 0x120, 0x12030. With no limbs in
// use it gives 0.
u64 value(const Big8x3& b) {
  u64 v = 0;
  for (size_t i = b.size(); i-- > 0;) v = (v << 8) | b.digits()[i];
  return v;
}

// Every operation on random 24-bit operands against native arithmetic; the
// results that do not fit are left to the panic tests below.
TEST(FloatBignum, Big8x3MatchesNativeArithmetic) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 20000; i++) {
    // The modulus is itself a random power of two from 2 to 2^24, so short operands, zero
    // included, turn up as often as full three-limb ones.
    u64 a = rng() % (1u << (1 + rng() % 24)), b = rng() % (1u << (1 + rng() % 24));
    u8 s = static_cast<u8>(rng());
    Big8x3 x = Big8x3::from_u64(a), y = Big8x3::from_u64(b);
    EXPECT_EQ(x.cmp(y), a < b ? -1 : a > b ? 1 : 0);
    EXPECT_EQ(x.is_zero(), a == 0);
    // Zero is split off because __builtin_clzll is undefined for it.
    EXPECT_EQ(x.bit_length(), a == 0 ? 0u : 64u - __builtin_clzll(a));
    size_t bit = rng() % 24;
    EXPECT_EQ(x.get_bit(bit), (a >> bit) & 1);
    if (a + b < (1u << 24)) {
      // Operations change the number in place, so each check works on a copy and x keeps the value
      // a.
      EXPECT_EQ(value(Big8x3(x).add(y)), a + b);
    }
    if (a + s < (1u << 24)) {
      EXPECT_EQ(value(Big8x3(x).add_small(s)), a + s);
    }
    if (a >= b) {
      EXPECT_EQ(value(Big8x3(x).sub(y)), a - b);
    }
    if (a * s < (1u << 24)) {
      EXPECT_EQ(value(Big8x3(x).mul_small(s)), a * s);
    }
    if (a * b < (1u << 24)) {
      EXPECT_EQ(value(Big8x3(x).mul_digits(y.digits())), a * b);
    }
    unsigned sh = static_cast<unsigned>(rng() % 24);
    // A shift below 24 moves at most two whole limbs, which keeps mul_pow2 within its limb
    // assertion.
    if ((a << sh) < (1u << 24)) {
      EXPECT_EQ(value(Big8x3(x).mul_pow2(sh)), a << sh);
    }
    if (s > 0) {
      Big8x3 q = x;
      u8 r = q.div_rem_small(s);
      // The quotient replaces q without lowering its limb count; leading zero limbs do not alter
      // value().
      EXPECT_EQ(value(q), a / s);
      EXPECT_EQ(r, a % s);
    }
  }
  Big8x3 p = Big8x3::from_small(1);
  p.mul_pow5(10);  // 125^3 * 5
  EXPECT_EQ(value(p), 9765625u);
  EXPECT_EQ(value(Big8x3::from_u64(0)), 0u);
  EXPECT_EQ(Big8x3::from_u64(0).size(), 0u);
}

TEST(FloatBignum, FullOps) {
  // The borrow 0x12 is below 0x56, so the quotient fits one byte: 4660 / 86 is 54, remainder 16.
  auto q = FullOps<u8>::full_div_rem(0x34, 0x56, 0x12);  // 0x1234 / 0x56
  EXPECT_EQ(q.hi, 0x1234 / 0x56);
  EXPECT_EQ(q.lo, 0x1234 % 0x56);
  auto m = FullOps<u32>::full_mul_add(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  EXPECT_EQ(m.hi, 0xFFFFFFFFu);  // the largest double-width value
  EXPECT_EQ(m.lo, 0xFFFFFFFFu);
}

TEST(FloatBignum, DebugForm) {
  EXPECT_EQ(render<vela::core::fmt::Debug>(Big8x3::from_u64(0x12030)), "0x1_20_30");
  EXPECT_EQ(render<vela::core::fmt::Debug>(Big8x3::from_u64(0)), "0x0");
  EXPECT_EQ(render<vela::core::fmt::Debug>(Big32x40::from_u64(0x123456789abcdef0ull)),
            "0x12345678_9abcdef0");
  // 2^64 has two zero limbs below the top one, and each must still print all eight digits.
  Big32x40 big = Big32x40::from_small(1);
  big.mul_pow2(64);
  EXPECT_EQ(render<vela::core::fmt::Debug>(big), "0x1_00000000_00000000");
}

// mul_pow10 with its limb tables equals repeated multiplication by ten.
TEST(FloatBignum, MulPow10) {
  // At the top of each round slow holds 3 * 10^n.
  Big32x40 slow = Big32x40::from_small(3);
  for (size_t n = 0; n < 370; n++) {
    Big32x40 fast = Big32x40::from_small(3);
    vela::core::num::flt2dec::strategy::dragon::mul_pow10(fast, n);
    ASSERT_EQ(fast.cmp(slow), 0) << n;
    slow.mul_small(10);
  }
}

TEST(FloatBignumPanics, InvariantViolationsPanic) {
  EXPECT_EQ(panic_message([&] { (void)Big8x3::from_u64(1).sub(Big8x3::from_u64(2)); }),
            "assertion failed: noborrow");
  // 24 bits are three whole limbs, so the assertion on the limb shift fires before any indexing.
  EXPECT_EQ(panic_message([&] { (void)Big8x3::from_u64(1).mul_pow2(24); }),
            "assertion failed: digits < 3");
  EXPECT_EQ(panic_message([&] { (void)Big32x40::from_small(1).mul_pow2(1280); }),
            "assertion failed: digits < 40");
  // A result that needs a fourth limb.
  EXPECT_EQ(panic_message([&] { (void)Big8x3::from_u64(0xFFFFFF).add(Big8x3::from_u64(1)); }),
            "index out of bounds: the len is 3 but the index is 3");
  EXPECT_EQ(panic_message([&] { (void)Big8x3::from_u64(0x800000).mul_small(2); }),
            "index out of bounds: the len is 3 but the index is 3");
  EXPECT_EQ(panic_message([&] { (void)Big8x3::from_u64(1u << 24); }),
            "index out of bounds: the len is 3 but the index is 3");
}

}  // namespace
