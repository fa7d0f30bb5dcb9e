/*
 * Sends fixed words or one encoded character to the Formatter, mostly through pad, which applies
 * width and precision.
 */
#include "vela/core/fmt/impls.h"

namespace vela::core::fmt {

Result Display<bool>::fmt(const bool& b, Formatter& f) {
  return f.pad(b ? "true" : "false");
}

Result Display<char32_t>::fmt(const char32_t& c, Formatter& f) {
  if (!(f.options().flags & (flags::WIDTH | flags::PRECISION))) return f.write_char(c);
  // Four bytes hold the longest UTF-8 sequence; U+20AC, for example, gives n = 3.
  char buf[4];
  usize n = char_::encode_utf8(c, buf);
  return f.pad(Str(buf, n));
}

Result Debug<Unit>::fmt(const Unit&, Formatter& f) {
  return f.pad("()");
}

Result Display<Error>::fmt(const Error&, Formatter& f) {
  return f.pad("an error occurred when formatting an argument");
}

Result Debug<Error>::fmt(const Error&, Formatter& f) {
  // Bypasses pad, unlike the other fixed texts here.
  return f.write_str("Error");
}

}  // namespace vela::core::fmt
