/*
 * Turns the errors of the small conversions into text, each in two forms. The Display forms hand a
 * fixed sentence to `pad`, so the width and alignment of the format spec apply to it. The Debug
 * forms write a bare name through `write_str`, except that of ParseCharError, which shows its kind
 * as a named field. Both return the formatter's result unchanged.
 */
#include "vela/core/num/conversion_errors.h"

#include "vela/core/fmt/formatter.h"

namespace vela::core::fmt {

using core::char_::TryFromCharError;
using core::char_::convert::CharErrorKind;
using core::char_::convert::CharTryFromError;
using core::char_::convert::ParseCharError;
using core::str::error::ParseBoolError;

Result Display<ParseBoolError>::fmt(const ParseBoolError&, Formatter& f) {
  return f.pad("provided string was not `true` or `false`");
}
Result Debug<ParseBoolError>::fmt(const ParseBoolError&, Formatter& f) {
  return f.write_str("ParseBoolError");
}

// Every kind other than EmptyString gets the second text, so a new enumerator needs its own case
// here and in the Debug of CharErrorKind.
Result Display<ParseCharError>::fmt(const ParseCharError& e, Formatter& f) {
  return f.pad(e.kind() == CharErrorKind::EmptyString ? "cannot parse char from empty string"
                                                      : "too many characters in string");
}
Result Debug<CharErrorKind>::fmt(const CharErrorKind& k, Formatter& f) {
  return f.write_str(k == CharErrorKind::EmptyString ? "EmptyString" : "TooManyChars");
}
Result Debug<ParseCharError>::fmt(const ParseCharError& e, Formatter& f) {
  CharErrorKind kind = e.kind();
  return f.debug_struct_field1_finish("ParseCharError", "kind", kind);
}

Result Display<CharTryFromError>::fmt(const CharTryFromError&, Formatter& f) {
  return f.pad("converted integer out of range for `char`");
}
Result Debug<CharTryFromError>::fmt(const CharTryFromError&, Formatter& f) {
  return f.write_str("CharTryFromError");
}

Result Display<TryFromCharError>::fmt(const TryFromCharError&, Formatter& f) {
  return f.pad("unicode code point out of range");
}
Result Debug<TryFromCharError>::fmt(const TryFromCharError&, Formatter& f) {
  return f.write_str("TryFromCharError");
}

}  // namespace vela::core::fmt
