// Entry points shared by the float formatting files and kept out of the
// exported interface, so that calls between them are direct.
#pragma once

#include "vela/core/num/flt2dec/flt2dec.h"

#define VELA_FLT_INTERNAL __attribute__((visibility("hidden")))

namespace vela::core::num::flt2dec::internal {

// Grisu, then Dragon when Grisu cannot prove its result.
VELA_FLT_INTERNAL Digits shortest_digits(const Decoded& d, MutSlice<u8> buf);
VELA_FLT_INTERNAL Digits exact_digits(const Decoded& d, MutSlice<u8> buf, i16 limit);

// The four renderings (see flt2dec.h).
VELA_FLT_INTERNAL Formatted shortest_str(const DecodeResult& v, Sign sign, usize frac_digits,
                                         MutSlice<u8> buf, MutSlice<Part> parts);
VELA_FLT_INTERNAL Formatted shortest_exp_str(const DecodeResult& v, Sign sign, bool upper,
                                             MutSlice<u8> buf, MutSlice<Part> parts);
VELA_FLT_INTERNAL Formatted exact_exp_str(const DecodeResult& v, Sign sign, usize ndigits,
                                          bool upper, MutSlice<u8> buf, MutSlice<Part> parts);
VELA_FLT_INTERNAL Formatted exact_fixed_str(const DecodeResult& v, Sign sign, usize frac_digits,
                                            MutSlice<u8> buf, MutSlice<Part> parts);

}  // namespace vela::core::num::flt2dec::internal
