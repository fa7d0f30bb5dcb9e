// Float-to-decimal conversion: digit generation entry points and the
// assembly of digits into the parts of a rendered number.
//
// A digit string d1 d2 ... dn with exponent k means 0.d1d2...dn * 10^k, and
// d1 is never '0'. The rendered forms are `num::fmt::Formatted` values whose
// parts point into caller-provided digit buffers and static texts.
#pragma once

#include "vela/core/num/flt2dec/decoder.h"
#include "vela/core/num/fmt/formatted.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::num::flt2dec {

using decoder::Decoded;
using decoder::DecodeResult;
using decoder::FullDecoded;
using num::fmt::Formatted;
using num::fmt::Part;

// Enough digits for the shortest form of every 64-bit value.
inline constexpr usize MAX_SIG_DIGITS = 17;

// The digit buffer size of exact rendering: enough for every value.
inline constexpr usize MAX_EXACT_DIGITS = 1024;

// A produced digit string: buf[0..len) with exponent exp.
struct Digits {
  usize len;
  i16 exp;
};

// How the sign is written: Minus gives "-" for negative values and nothing
// otherwise; MinusPlus gives "-" or "+". Not-a-number never gets a sign.
enum class Sign : u8 { Minus, MinusPlus };

// Storage for the parts of one rendered number (4 for fixed, 6 for exponent
// notation); the parts are written in place and need no initialization.
template <usize N>
struct PartsBuf {
  alignas(Part) unsigned char storage[N * sizeof(Part)];
  Part* data() { return reinterpret_cast<Part*>(storage); }
  static constexpr usize len() { return N; }
  MutSlice<Part> slice() { return MutSlice<Part>(data(), N); }
};

Str determine_sign(Sign sign, const FullDecoded& decoded, bool negative);

// Adds one unit in the last place to the digits buf[0..len). When every digit
// was '9' the buffer becomes "10...0" and the digit that would extend it, '0',
// is returned; an empty buffer returns '1'. Otherwise returns 0 (no carry).
u8 round_up(MutSlice<u8> buf);

// An upper bound on the number of significant decimal digits of mant * 2^exp.
constexpr usize estimate_max_buf_len(i16 exp) {
  int e = exp;
  return 21 + (static_cast<usize>((e < 0 ? -12 : 5) * e) >> 4);
}

// Fixed notation of the digits `buf` with exponent `exp` and at least
// `frac_digits` fraction digits. Needs 4 parts.
Slice<Part> digits_to_dec_str(Slice<u8> buf, i16 exp, usize frac_digits, MutSlice<Part> parts);

// Exponent notation of the digits `buf` with exponent `exp` and at least
// `min_ndigits` significant digits, with the letter e or E. Needs 6 parts.
Slice<Part> digits_to_exp_str(Slice<u8> buf, i16 exp, usize min_ndigits, bool upper,
                              MutSlice<Part> parts);

// The four renderings of a decoded float. `buf` receives the digits the
// parts point into: at least MAX_SIG_DIGITS bytes for the shortest forms and
// estimate_max_buf_len(exp) (1024 suffices for every value) for the exact ones.

// Shortest digits in fixed notation with at least frac_digits fraction digits.
Formatted to_shortest_str(const DecodeResult& v, Sign sign, usize frac_digits, MutSlice<u8> buf,
                          MutSlice<Part> parts);
// Shortest digits in exponent notation.
Formatted to_shortest_exp_str(const DecodeResult& v, Sign sign, bool upper, MutSlice<u8> buf,
                              MutSlice<Part> parts);
// Exactly rounded, exponent notation with ndigits significant digits.
Formatted to_exact_exp_str(const DecodeResult& v, Sign sign, usize ndigits, bool upper,
                           MutSlice<u8> buf, MutSlice<Part> parts);
// Exactly rounded, fixed notation with exactly frac_digits fraction digits.
Formatted to_exact_fixed_str(const DecodeResult& v, Sign sign, usize frac_digits, MutSlice<u8> buf,
                             MutSlice<Part> parts);

}  // namespace vela::core::num::flt2dec
