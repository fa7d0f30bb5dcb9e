// Entry points shared by the float formatting files and kept out of the
// exported interface, so that calls between them are direct.
#pragma once

#include "vela/core/num/flt2dec/flt2dec.h"

#define VELA_FLT_INTERNAL __attribute__((visibility("hidden")))

namespace vela::core::num::flt2dec::internal {

// A decimal significand * 10^exp10 whose significand has no trailing zero.
struct Decimal {
  u64 significand;
  int exp10;
};

// The shortest decimal of `d` from the scaled-product generator; false when it cannot decide
// (or `d` is no float's record).
VELA_FLT_INTERNAL bool shortest_decimal(const Decoded& d, Decimal& result);
// The digits of a decimal (significand below 10^17) into buf[0..17).
VELA_FLT_INTERNAL Digits decimal_to_digits(const Decimal& d, u8* buf);

// Shortest digits: the scaled-product generator, or the reference when it cannot decide.
VELA_FLT_INTERNAL Digits shortest_digits(const Decoded& d, MutSlice<u8> buf);
// The reference generators: Grisu, then Dragon when Grisu cannot prove its result.
VELA_FLT_INTERNAL Digits reference_shortest_digits(const Decoded& d, MutSlice<u8> buf);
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

// The same texts written out whole for a finite value, without parts: the sign, then what the
// parts of shortest_str (frac_digits 0 or 1) or shortest_exp_str would write, into `out` of
// SHORTEST_TEXT_CAP bytes. Returns the length.
inline constexpr usize SHORTEST_TEXT_CAP = 352;
VELA_FLT_INTERNAL usize shortest_fixed_text(const DecodeResult& v, Sign sign, usize frac_digits,
                                            char* out);
VELA_FLT_INTERNAL usize shortest_exp_text(const DecodeResult& v, Sign sign, bool upper, char* out);

// The exactly rounded fixed text with `frac_digits` fraction digits (exact_fixed_str's), for
// the values whose scaled value v * 10^frac_digits is computed exactly in 128 bits and rounds
// to below 2^64; false for the others. Needs EXACT_FIXED_TEXT_CAP bytes.
inline constexpr usize EXACT_FIXED_TEXT_CAP = 64;
VELA_FLT_INTERNAL bool exact_fixed_text(const DecodeResult& v, Sign sign, usize frac_digits,
                                        char* out, usize& len);

}  // namespace vela::core::num::flt2dec::internal
