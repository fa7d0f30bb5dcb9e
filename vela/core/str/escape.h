// The escaped forms of a text, character by character: escape_debug, escape_default and
// escape_unicode. Each is an iterator over the characters of the escaped text and has a
// Display form that writes it.
#pragma once

#include "vela/core/char/escape.h"
#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::str::iter {

// Which escape a text iterator applies to each of its characters.
enum class EscapeKind : u8 { Debug, Default, Unicode };

class EscapeText {
 public:
  EscapeText(Str text, EscapeKind kind) : rest_(text), kind_(kind) {}

  Option<char32_t> next();
  // Writes the characters not handed out yet, copying runs of characters that stand for
  // themselves in single writes.
  fmt::Result write_to(fmt::Formatter& f) const;

 private:
  // The escape of `c`; `first` tells whether it is the first character of the text.
  // Characters that stand for themselves come back as printable.
  static char_::EscapeDebug escape_char(char32_t c, EscapeKind kind, bool first);

  Str rest_;
  EscapeKind kind_;
  bool first_ = true;
  // The escape of the character being handed out, when one is.
  Option<char_::EscapeDebug> current_;
};

// The first character escaped with every option on (so a leading combining mark shows as
// \u{...}), the rest without grapheme-extender escaping.
class EscapeDebug {
 public:
  explicit EscapeDebug(Str s) : inner_(s, EscapeKind::Debug) {}
  Option<char32_t> next() { return inner_.next(); }
  const EscapeText& inner() const { return inner_; }

 private:
  EscapeText inner_;
};

class EscapeDefault {
 public:
  explicit EscapeDefault(Str s) : inner_(s, EscapeKind::Default) {}
  Option<char32_t> next() { return inner_.next(); }
  const EscapeText& inner() const { return inner_; }

 private:
  EscapeText inner_;
};

class EscapeUnicode {
 public:
  explicit EscapeUnicode(Str s) : inner_(s, EscapeKind::Unicode) {}
  Option<char32_t> next() { return inner_.next(); }
  const EscapeText& inner() const { return inner_; }

 private:
  EscapeText inner_;
};

}  // namespace vela::core::str::iter

namespace vela::core::str {

inline iter::EscapeDebug escape_debug(Str s) {
  return iter::EscapeDebug(s);
}
inline iter::EscapeDefault escape_default(Str s) {
  return iter::EscapeDefault(s);
}
inline iter::EscapeUnicode escape_unicode(Str s) {
  return iter::EscapeUnicode(s);
}

}  // namespace vela::core::str

namespace vela::core::fmt {

// Each writes the characters the iterator has not handed out yet.
template <>
struct Display<str::iter::EscapeDebug> {
  static Result fmt(const str::iter::EscapeDebug& e, Formatter& f);
};
template <>
struct Display<str::iter::EscapeDefault> {
  static Result fmt(const str::iter::EscapeDefault& e, Formatter& f);
};
template <>
struct Display<str::iter::EscapeUnicode> {
  static Result fmt(const str::iter::EscapeUnicode& e, Formatter& f);
};

}  // namespace vela::core::fmt
