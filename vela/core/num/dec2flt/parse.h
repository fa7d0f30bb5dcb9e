// The number grammar: digits, an optional fraction, an optional exponent.
#pragma once

#include "vela/core/num/dec2flt/number.h"
#include "vela/core/option/option.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::num::dec2flt::parse {

// Parses the whole of `s` (the text after the sign) as a decimal number:
// digits, optionally '.' and digits, optionally 'e' or 'E', an optional sign
// and at least one digit, with at least one digit before the exponent.
Option<number::Number> parse_number(Slice<u8> s);

// Infinity and not-a-number by name: "inf", "nan" or "infinity" in any case.
// Returns 1 for infinity, 2 for not-a-number and 0 for anything else.
int parse_inf_nan(Slice<u8> s);

}  // namespace vela::core::num::dec2flt::parse
