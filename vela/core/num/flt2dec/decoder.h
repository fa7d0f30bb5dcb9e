// Decoding a binary float into the record the digit generators work on.
#pragma once

#include "vela/types.h"

namespace vela::core::num::flt2dec::decoder {

// A finite non-zero value mant * 2^exp. Every number strictly between
// (mant - minus) * 2^exp and (mant + plus) * 2^exp reads back as the same float;
// with `inclusive` set the two bounds do too (round-half-even picks this float
// at both ends because its significand is even).
struct Decoded {
  u64 mant;
  u64 minus;
  u64 plus;
  i16 exp;
  bool inclusive;

  friend constexpr bool operator==(const Decoded&, const Decoded&) = default;
};

enum class FullDecodedKind : u8 { Nan, Infinite, Zero, Finite };

struct FullDecoded {
  FullDecodedKind kind;
  Decoded finite;  // meaningful for Finite only
};

// The sign bit and the class of a float, with its decoded record when finite.
struct DecodeResult {
  bool negative;
  FullDecoded full;
};

// Decodes the IEEE-754 binary pattern `bits` with `P` fraction bits and
// exponent bias `B`, its sign bit at position `SIGN`.
template <unsigned P, int B, unsigned SIGN>
constexpr DecodeResult decode_bits(u64 bits) {
  constexpr u64 FRAC_MASK = (u64{1} << P) - 1;
  constexpr u64 EXP_MASK = (u64{1} << (SIGN - P)) - 1;
  bool negative = (bits >> SIGN) & 1;
  u64 frac = bits & FRAC_MASK;
  u64 e = (bits >> P) & EXP_MASK;
  DecodeResult r{negative, {FullDecodedKind::Finite, {0, 0, 0, 0, false}}};
  if (e == EXP_MASK) {
    r.full.kind = frac == 0 ? FullDecodedKind::Infinite : FullDecodedKind::Nan;
    return r;
  }
  if (e == 0) {
    if (frac == 0) {
      r.full.kind = FullDecodedKind::Zero;
      return r;
    }
    // Subnormal: neighbours are (frac - 1) and (frac + 1) at the same exponent.
    u64 mant = frac << 1;
    r.full.finite =
        Decoded{mant, 1, 1, static_cast<i16>(-(B + static_cast<int>(P))), (mant & 1) == 0};
    return r;
  }
  u64 mant = (u64{1} << P) | frac;
  int exp = static_cast<int>(e) - B - static_cast<int>(P);
  bool even = (mant & 1) == 0;
  if (frac == 0) {
    // A power of two: the lower neighbour is twice as close as the upper one.
    r.full.finite = Decoded{mant << 2, 1, 2, static_cast<i16>(exp - 2), even};
  } else {
    r.full.finite = Decoded{mant << 1, 1, 1, static_cast<i16>(exp - 1), even};
  }
  return r;
}

inline DecodeResult decode(f64 v) {
  return decode_bits<52, 1023, 63>(__builtin_bit_cast(u64, v));
}
inline DecodeResult decode(f32 v) {
  return decode_bits<23, 127, 31>(__builtin_bit_cast(u32, v));
}
// The 16-bit type by its bit pattern, so that builds without a native
// 16-bit float type can still render one.
inline DecodeResult decode_f16_bits(u16 bits) {
  return decode_bits<10, 15, 15>(bits);
}

}  // namespace vela::core::num::flt2dec::decoder
