// Dragon digit generation: shortest and exactly rounded digits computed on
// big integers. Slower than Grisu but always succeeds.
#pragma once

#include "vela/core/num/bignum.h"
#include "vela/core/num/flt2dec/flt2dec.h"
#include "vela/types.h"

namespace vela::core::num::flt2dec::strategy::dragon {

using bignum::Big32x40;

// 10^0 ... 10^9.
extern const u32 POW10[10];
// 2 * 10^0 ... 2 * 10^9 (every one fits 32 bits).
extern const u32 TWOPOW10[10];

// Multiplies x by 10^n (n < 512) with the odd part 5^n from limb tables and
// the power of two shifted in at the end.
Big32x40& mul_pow10(Big32x40& x, usize n);

Digits format_shortest(const Decoded& d, MutSlice<u8> buf);
Digits format_exact(const Decoded& d, MutSlice<u8> buf, i16 limit);

}  // namespace vela::core::num::flt2dec::strategy::dragon
