// The escape of one byte: \t \n \r, a backslash before \ ' ", 0x20-0x7E as themselves and
// \xHH (lower-case hexadecimal) for everything else.
#pragma once

#include "vela/core/char/escape.h"
#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::ascii {

// The bytes of one escape, handed out from either end.
class EscapeDefault {
 public:
  explicit EscapeDefault(u8 byte);

  Option<u8> next() { return inner_.next(); }
  Option<u8> next_back() { return inner_.next_back(); }
  usize len() const { return inner_.len(); }
  // The escape bytes not handed out yet, as text.
  Str as_str() const {
    return Str(reinterpret_cast<const char*>(inner_.buf + inner_.start), inner_.len());
  }

 private:
  escape::EscapeIterInner inner_;
};

inline EscapeDefault escape_default(u8 byte) {
  return EscapeDefault(byte);
}

}  // namespace vela::core::ascii

namespace vela::core::fmt {

template <>
struct Display<ascii::EscapeDefault> {
  static Result fmt(const ascii::EscapeDefault& e, Formatter& f);
};
// The escape between double quotes.
template <>
struct Debug<ascii::EscapeDefault> {
  static Result fmt(const ascii::EscapeDefault& e, Formatter& f);
};

}  // namespace vela::core::fmt
