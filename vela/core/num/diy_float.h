// A floating-point number in software: a 64-bit significand and a binary
// exponent, the working type of the Grisu digit generator.
#pragma once

#include <cstdint>

#include "vela/core/num/flt2dec/assert.h"

namespace vela::core::num::diy_float {

// The value f * 2^e.
struct Fp {
  uint64_t f;
  int16_t e;

  // The product, keeping the high 64 bits of the 128-bit significand product
  // rounded by the top bit of the low half.
  Fp mul(const Fp& other) const {
    unsigned __int128 p = static_cast<unsigned __int128>(f) * other.f;
    uint64_t hi = static_cast<uint64_t>(p >> 64);
    uint64_t lo = static_cast<uint64_t>(p);
    return Fp{hi + (lo >> 63), static_cast<int16_t>(e + other.e + 64)};
  }

  // Shifts the significand left until its top bit is set. f must be non-zero.
  Fp normalize() const {
    int shift = __builtin_clzll(f);
    return Fp{f << shift, static_cast<int16_t>(e - shift)};
  }

  // Brings the value to the smaller-or-equal exponent `e2` without losing bits.
  Fp normalize_to(int16_t e2) const {
    int edelta = e - e2;
    VELA_FLT_ASSERT(edelta >= 0, "edelta >= 0");
    uint64_t shifted = edelta < 64 ? f << edelta : 0;
    VELA_FLT_ASSERT(edelta < 64 && (shifted >> edelta) == f, "f << edelta >> edelta == f");
    return Fp{shifted, e2};
  }
};

}  // namespace vela::core::num::diy_float
