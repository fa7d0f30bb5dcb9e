// The escaped forms of a character: for Debug output (escape_debug), the conservative
// ASCII-only form (escape_default) and the always-hexadecimal form (escape_unicode).
//
// An escape is at most ten characters (\u{10ffff}); the iterators hold it in a small buffer
// and hand it out character by character from either end. Display writes what is left.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/types.h"

namespace vela::core::escape {

// The characters of an escape not yet handed out: ASCII bytes in buf[start, end).
struct EscapeIterInner {
  u8 buf[10];
  u8 start;
  u8 end;

  // A two-character backslash escape: \ followed by `c`.
  static EscapeIterInner backslash(char c);
  // \u{...} with the code point in lower-case hexadecimal, no leading zeros.
  static EscapeIterInner unicode(char32_t c);
  // The character itself, which must be ASCII.
  static EscapeIterInner ascii(u8 c);

  constexpr usize len() const { return static_cast<usize>(end - start); }
  constexpr Option<u8> next() {
    if (start == end) return None;
    return buf[start++];
  }
  constexpr Option<u8> next_back() {
    if (start == end) return None;
    return buf[--end];
  }
};

// \u{...} for any character.
inline EscapeIterInner escape_unicode(char32_t c) {
  return EscapeIterInner::unicode(c);
}

}  // namespace vela::core::escape

namespace vela::core::char_ {

// Which characters escape_debug escapes beyond the controls and the backslash.
struct EscapeDebugExtArgs {
  bool escape_grapheme_extended;
  bool escape_single_quote;
  bool escape_double_quote;

  static constexpr EscapeDebugExtArgs all() { return {true, true, true}; }
};

// An escape, or a printable character that stands for itself.
class EscapeDebug {
 public:
  static EscapeDebug printable(char32_t c) { return EscapeDebug(c); }
  static EscapeDebug escaped(escape::EscapeIterInner e) { return EscapeDebug(e); }

  // Whether the character needed no escape and is handed out as itself.
  constexpr bool is_printable() const { return is_char_; }
  // The character, for a printable one.
  constexpr char32_t printable_char() const { return char_; }
  // The escape text, for an escaped one.
  constexpr const escape::EscapeIterInner& escape() const { return esc_; }

  Option<char32_t> next();
  Option<char32_t> next_back();
  usize len() const;

 private:
  explicit EscapeDebug(char32_t c) : is_char_(true), char_(c), esc_{} {}
  explicit EscapeDebug(escape::EscapeIterInner e) : is_char_(false), char_(0), esc_(e) {}

  bool is_char_;
  bool char_taken_ = false;
  char32_t char_;
  escape::EscapeIterInner esc_;
};

// An escape made only of ASCII characters.
class EscapeDefault {
 public:
  explicit EscapeDefault(escape::EscapeIterInner e) : esc_(e) {}
  Option<char32_t> next() { return widen(esc_.next()); }
  Option<char32_t> next_back() { return widen(esc_.next_back()); }
  usize len() const { return esc_.len(); }
  const escape::EscapeIterInner& escape() const { return esc_; }

 private:
  static Option<char32_t> widen(Option<u8> b) {
    if (b.is_none()) return None;
    return static_cast<char32_t>(*b);
  }
  escape::EscapeIterInner esc_;
};

// \u{...}, always.
class EscapeUnicode {
 public:
  explicit EscapeUnicode(escape::EscapeIterInner e) : inner_(e) {}
  Option<char32_t> next() { return inner_.next(); }
  Option<char32_t> next_back() { return inner_.next_back(); }
  usize len() const { return inner_.len(); }
  const escape::EscapeIterInner& escape() const { return inner_.escape(); }

 private:
  EscapeDefault inner_;
};

namespace methods {

// The Debug escape of `c` with the given options, in this order: \0 \t \n \r \\; \" and \'
// when asked for; \u{...} for a grapheme extender above U+02FF when asked for; the character
// itself when printable; \u{...} otherwise.
EscapeDebug escape_debug_ext(char32_t c, EscapeDebugExtArgs args);
// escape_debug_ext with every option on.
inline EscapeDebug escape_debug(char32_t c) {
  return escape_debug_ext(c, EscapeDebugExtArgs::all());
}
// \t \n \r, a backslash before \ ' ", U+0020-U+007E as is, \u{...} for the rest.
EscapeDefault escape_default(char32_t c);
EscapeUnicode escape_unicode(char32_t c);

}  // namespace methods

}  // namespace vela::core::char_

namespace vela::core::fmt {

template <>
struct Display<char_::EscapeDebug> {
  static Result fmt(const char_::EscapeDebug& e, Formatter& f);
};
template <>
struct Display<char_::EscapeDefault> {
  static Result fmt(const char_::EscapeDefault& e, Formatter& f);
};
template <>
struct Display<char_::EscapeUnicode> {
  static Result fmt(const char_::EscapeUnicode& e, Formatter& f);
};
// Debug<char32_t> (declared with the other primitives in impls.h) writes '\'', the escape
// with grapheme extenders and the single quote escaped, and '\''.

}  // namespace vela::core::fmt
