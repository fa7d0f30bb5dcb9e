// The exact powers of ten that fit in 64 bits, shared by float parsing (moving exponent digits
// into the significand) and float printing (digit counts and fixed-point scaling).
#pragma once

#include "vela/types.h"

namespace vela::core::num {

// 10^0 ... 10^19, every power of ten below 2^64.
inline constexpr u64 U64_POW10[20] = {1,
                                      10,
                                      100,
                                      1000,
                                      10000,
                                      100000,
                                      1000000,
                                      10000000,
                                      100000000,
                                      1000000000,
                                      10000000000,
                                      100000000000,
                                      1000000000000,
                                      10000000000000,
                                      100000000000000,
                                      1000000000000000,
                                      10000000000000000,
                                      100000000000000000,
                                      1000000000000000000,
                                      10000000000000000000u};

}  // namespace vela::core::num
