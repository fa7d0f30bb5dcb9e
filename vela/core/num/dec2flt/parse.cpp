// Parsing decimal text into a significand and a decimal exponent.
#include "vela/core/num/dec2flt/parse.h"

#include "vela/core/num/dec2flt/parse_impl.h"

namespace vela::core::num::dec2flt::parse {

using number::Number;

Option<Number> parse_number(Slice<u8> s) {
  return parse_number_impl(s);
}

int parse_inf_nan(Slice<u8> s) {
  // Masking with 0xDF clears the lower-case bit of ASCII letters.
  auto matches = [&](const char* upper, usize n) {
    if (s.len() != n) return false;
    for (usize i = 0; i < n; i++) {
      if ((s[i] & 0xDF) != static_cast<u8>(upper[i])) return false;
    }
    return true;
  };
  if (matches("INF", 3) || matches("INFINITY", 8)) return 1;
  if (matches("NAN", 3)) return 2;
  return 0;
}

}  // namespace vela::core::num::dec2flt::parse
