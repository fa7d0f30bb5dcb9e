// The per-type parameters of float parsing and the operations on the target
// types that the fast path needs.
#pragma once

#include "vela/types.h"

namespace vela::core::num::dec2flt::float_ {

// A float as its explicit significand bits and its biased exponent. A biased
// exponent of -1 marks a value the binary stage could not decide.
struct BiasedFp {
  u64 f;
  i32 e;

  static constexpr BiasedFp zero_pow2(i32 e) { return BiasedFp{0, e}; }
  friend constexpr bool operator==(const BiasedFp&, const BiasedFp&) = default;
};

// Rounds a float to the nearest 16-bit pattern, ties to even.
constexpr u16 f32_to_f16_bits(f32 x) {
  u32 b = __builtin_bit_cast(u32, x);
  u16 sign = static_cast<u16>((b >> 16) & 0x8000);
  u32 e = (b >> 23) & 0xFF;
  u32 m = b & 0x7FFFFF;
  if (e == 0xFF) return static_cast<u16>(sign | 0x7C00 | (m ? 0x200 : 0));
  int exp = static_cast<int>(e) - 127;
  if (exp > 15) return static_cast<u16>(sign | 0x7C00);
  if (exp >= -14) {
    u32 r = (static_cast<u32>(exp + 15) << 10) | (m >> 13);
    u32 rest = m & 0x1FFF;
    if (rest > 0x1000 || (rest == 0x1000 && (r & 1))) r += 1;  // may carry into inf
    return static_cast<u16>(sign | r);
  }
  if (e == 0) return sign;  // far below the smallest 16-bit subnormal
  // Subnormal result: the value in units of 2^-24 is sig * 2^(exp + 1).
  u32 sig = m | 0x800000;
  int shift = -exp - 1;
  if (shift > 25) return sign;
  u32 r = sig >> shift;
  u32 rest = sig & ((1u << shift) - 1);
  u32 half = 1u << (shift - 1);
  if (rest > half || (rest == half && (r & 1))) r += 1;
  return static_cast<u16>(sign | r);
}

// Exact powers of ten of the fast path's single operation.
inline constexpr f64 F64_POW10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr f32 F32_POW10[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                      1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Native arithmetic for 64- and 32-bit values; the 16-bit type is carried as
// its bit pattern and computed in 32-bit arithmetic, whose single rounding
// followed by rounding to 16 bits is exact for the fast path's operations
// (24 >= 2 * 11 + 2 significant bits).
struct F64 {
  using Native = f64;
  using Bits = u64;
  static constexpr int MANTISSA_EXPLICIT_BITS = 52;
  static constexpr int MIN_EXPONENT_ROUND_TO_EVEN = -4;
  static constexpr int MAX_EXPONENT_ROUND_TO_EVEN = 23;
  // No halfway point between subnormals has a 64-bit decimal significand.
  static constexpr int MIN_EXPONENT_SUBNORMAL_ROUND_TO_EVEN = 1;
  static constexpr int MAX_EXPONENT_SUBNORMAL_ROUND_TO_EVEN = 0;
  static constexpr i64 MIN_EXPONENT_FAST_PATH = -22;
  static constexpr i64 MAX_EXPONENT_FAST_PATH = 22;
  static constexpr i64 MAX_EXPONENT_DISGUISED_FAST_PATH = 37;
  static constexpr u64 MAX_MANTISSA_FAST_PATH = u64{2} << 52;
  static constexpr int MINIMUM_EXPONENT = -1023;
  static constexpr int INFINITE_POWER = 0x7FF;
  static constexpr int SIGN_INDEX = 63;
  static constexpr int SMALLEST_POWER_OF_TEN = -342;
  static constexpr int LARGEST_POWER_OF_TEN = 308;

  static constexpr Bits NAN_BITS = 0x7FF8000000000000ull;
  static constexpr Bits INFINITY_BITS = 0x7FF0000000000000ull;

  static f64 from_bits(Bits b) { return __builtin_bit_cast(f64, b); }
  static Bits to_bits(f64 v) { return __builtin_bit_cast(Bits, v); }
  static f64 pow10_fast_path(usize exponent) { return F64_POW10[exponent]; }
  // The fast path's one rounded operation: m / 10^e or m * 10^e.
  static Bits fast_div(u64 m, usize e) { return to_bits(static_cast<f64>(m) / pow10_fast_path(e)); }
  static Bits fast_mul(u64 m, usize e) { return to_bits(static_cast<f64>(m) * pow10_fast_path(e)); }
};

struct F32 {
  using Native = f32;
  using Bits = u32;
  static constexpr int MANTISSA_EXPLICIT_BITS = 23;
  static constexpr int MIN_EXPONENT_ROUND_TO_EVEN = -17;
  static constexpr int MAX_EXPONENT_ROUND_TO_EVEN = 10;
  static constexpr int MIN_EXPONENT_SUBNORMAL_ROUND_TO_EVEN = 1;
  static constexpr int MAX_EXPONENT_SUBNORMAL_ROUND_TO_EVEN = 0;
  static constexpr i64 MIN_EXPONENT_FAST_PATH = -10;
  static constexpr i64 MAX_EXPONENT_FAST_PATH = 10;
  static constexpr i64 MAX_EXPONENT_DISGUISED_FAST_PATH = 17;
  static constexpr u64 MAX_MANTISSA_FAST_PATH = u64{2} << 23;
  static constexpr int MINIMUM_EXPONENT = -127;
  static constexpr int INFINITE_POWER = 0xFF;
  static constexpr int SIGN_INDEX = 31;
  static constexpr int SMALLEST_POWER_OF_TEN = -65;
  static constexpr int LARGEST_POWER_OF_TEN = 38;

  static constexpr Bits NAN_BITS = 0x7FC00000u;
  static constexpr Bits INFINITY_BITS = 0x7F800000u;

  static f32 from_bits(Bits b) { return __builtin_bit_cast(f32, b); }
  static Bits to_bits(f32 v) { return __builtin_bit_cast(Bits, v); }
  static f32 pow10_fast_path(usize exponent) { return F32_POW10[exponent]; }
  static Bits fast_div(u64 m, usize e) { return to_bits(static_cast<f32>(m) / pow10_fast_path(e)); }
  static Bits fast_mul(u64 m, usize e) { return to_bits(static_cast<f32>(m) * pow10_fast_path(e)); }
};

struct F16 {
  using Bits = u16;
  static constexpr int MANTISSA_EXPLICIT_BITS = 10;
  // Exact halfway points w * 10^q with w < 2^64 need 5^-q < 2^53 below one and
  // 5^q < 2^12 above, so ties occur for q from -22 to 5.
  static constexpr int MIN_EXPONENT_ROUND_TO_EVEN = -22;
  static constexpr int MAX_EXPONENT_ROUND_TO_EVEN = 5;
  // Halfway points between subnormals, odd multiples of 2^-25, need q <= -25
  // and 5^-q < 2^64.
  static constexpr int MIN_EXPONENT_SUBNORMAL_ROUND_TO_EVEN = -27;
  static constexpr int MAX_EXPONENT_SUBNORMAL_ROUND_TO_EVEN = -25;
  static constexpr i64 MIN_EXPONENT_FAST_PATH = -4;
  static constexpr i64 MAX_EXPONENT_FAST_PATH = 4;
  static constexpr i64 MAX_EXPONENT_DISGUISED_FAST_PATH = 7;
  static constexpr u64 MAX_MANTISSA_FAST_PATH = u64{2} << 10;
  static constexpr int MINIMUM_EXPONENT = -15;
  static constexpr int INFINITE_POWER = 0x1F;
  static constexpr int SIGN_INDEX = 15;
  static constexpr int SMALLEST_POWER_OF_TEN = -27;
  static constexpr int LARGEST_POWER_OF_TEN = 4;

  static constexpr Bits NAN_BITS = 0x7E00;
  static constexpr Bits INFINITY_BITS = 0x7C00;

  static f32 pow10_fast_path(usize exponent) { return F32::pow10_fast_path(exponent); }
  static Bits fast_div(u64 m, usize e) {
    return f32_to_f16_bits(static_cast<f32>(m) / pow10_fast_path(e));
  }
  static Bits fast_mul(u64 m, usize e) {
    return f32_to_f16_bits(static_cast<f32>(m) * pow10_fast_path(e));
  }
};

}  // namespace vela::core::num::dec2flt::float_
