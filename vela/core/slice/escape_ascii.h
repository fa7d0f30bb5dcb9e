// EscapeAscii: the bytes of a slice, each escaped as core::ascii::escape_default escapes it.
#pragma once

#include "vela/core/ascii/escape_default.h"
#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::slice::ascii {

class EscapeAscii {
 public:
  explicit EscapeAscii(Slice<u8> bytes) : rest_(bytes) {}

  // The next byte of the escaped text.
  Option<u8> next();
  // Writes the escaped text not handed out yet; bytes that stand for themselves are
  // written in runs.
  fmt::Result write_to(fmt::Formatter& f) const;

 private:
  Slice<u8> rest_;
  // The escape of the byte being handed out, when one is.
  Option<core::ascii::EscapeDefault> current_;
};

}  // namespace vela::core::slice::ascii

namespace vela::core::slice {
inline ascii::EscapeAscii escape_ascii(Slice<u8> bytes) {
  return ascii::EscapeAscii(bytes);
}
}  // namespace vela::core::slice

namespace vela::core::fmt {

template <>
struct Display<slice::ascii::EscapeAscii> {
  static Result fmt(const slice::ascii::EscapeAscii& e, Formatter& f);
};
// The escaped text between double quotes.
template <>
struct Debug<slice::ascii::EscapeAscii> {
  static Result fmt(const slice::ascii::EscapeAscii& e, Formatter& f);
};

}  // namespace vela::core::fmt
