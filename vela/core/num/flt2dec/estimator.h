// The decimal exponent estimate of the Dragon digit generator.
#pragma once

#include "vela/types.h"

namespace vela::core::num::flt2dec::estimator {

// k with 10^(k-1) < mant * 2^exp <= 10^(k+1): floor(2^32 * log10 2) scales the
// binary magnitude to decimal. The true exponent is k or k + 1.
inline i16 estimate_scaling_factor(u64 mant, i16 exp) {
  u64 x = mant - 1;
  i64 nbits = x == 0 ? 0 : 64 - __builtin_clzll(x);
  return static_cast<i16>(((nbits + exp) * 1292913986) >> 32);
}

}  // namespace vela::core::num::flt2dec::estimator
