// Character escapes.

#include "vela/core/char/escape.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/str/str.h"
#include "vela/core/unicode/printable.h"
#include "vela/core/unicode/unicode_data.h"

namespace vela::core::escape {

namespace {
constexpr char HEX_DIGITS[] = "0123456789abcdef";
}

EscapeIterInner EscapeIterInner::backslash(char c) {
  EscapeIterInner e{};
  e.buf[0] = '\\';
  e.buf[1] = static_cast<u8>(c);
  e.start = 0;
  e.end = 2;
  return e;
}

// The `| 1` keeps zero away from __builtin_clz, whose result is undefined there, and leaves the
// bit count of any other value unchanged.
EscapeIterInner EscapeIterInner::unicode(char32_t c) {
  const u32 v = static_cast<u32>(c);
  // Hexadecimal digits without leading zeros; U+0000 still has one.
  const unsigned bits = 32 - static_cast<unsigned>(__builtin_clz(v | 1));
  // Rounds up to whole digits: U+00E9 has 8 bits and gets 2, U+10FFFF has 21 and gets 6, which
  // with the four fixed characters exactly fills the ten-byte buffer.
  const unsigned digits = (bits + 3) / 4;
  EscapeIterInner e{};
  e.buf[0] = '\\';
  e.buf[1] = 'u';
  e.buf[2] = '{';
  // Most significant digit first: for 0xE9 the shifts are 4, then 0, giving 'e', then '9'.
  for (unsigned i = 0; i < digits; ++i)
    e.buf[3 + i] = HEX_DIGITS[(v >> (4 * (digits - 1 - i))) & 0xF];
  e.buf[3 + digits] = '}';
  e.start = 0;
  e.end = static_cast<u8>(4 + digits);
  return e;
}

// Does not check `c`; escape_default tests the range before calling.
EscapeIterInner EscapeIterInner::ascii(u8 c) {
  EscapeIterInner e{};
  e.buf[0] = c;
  e.start = 0;
  e.end = 1;
  return e;
}

}  // namespace vela::core::escape

namespace vela::core::char_ {

using escape::EscapeIterInner;

// A printable character is a sequence of one, so a flag replaces the buffer positions; char_
// itself stays set after it is taken.
Option<char32_t> EscapeDebug::next() {
  if (is_char_) {
    if (char_taken_) return None;
    char_taken_ = true;
    return char_;
  }
  Option<u8> b = esc_.next();
  if (b.is_none()) return None;
  // Widening a byte gives the right character only because escapes are pure ASCII.
  return static_cast<char32_t>(*b);
}

Option<char32_t> EscapeDebug::next_back() {
  // With a single character both ends are the same, and sharing the flag keeps it from being
  // handed out twice.
  if (is_char_) return next();
  Option<u8> b = esc_.next_back();
  if (b.is_none()) return None;
  return static_cast<char32_t>(*b);
}

usize EscapeDebug::len() const {
  return is_char_ ? (char_taken_ ? 0 : 1) : esc_.len();
}

namespace methods {

// The fixed escapes are decided first. A quote whose option is off breaks out of the switch and
// goes through the later tests like any other character.
EscapeDebug escape_debug_ext(char32_t c, EscapeDebugExtArgs args) {
  switch (c) {
    case U'\0':
      return EscapeDebug::escaped(EscapeIterInner::backslash('0'));
    case U'\t':
      return EscapeDebug::escaped(EscapeIterInner::backslash('t'));
    case U'\n':
      return EscapeDebug::escaped(EscapeIterInner::backslash('n'));
    case U'\r':
      return EscapeDebug::escaped(EscapeIterInner::backslash('r'));
    case U'\\':
      return EscapeDebug::escaped(EscapeIterInner::backslash('\\'));
    case U'"':
      if (args.escape_double_quote) return EscapeDebug::escaped(EscapeIterInner::backslash('"'));
      break;
    case U'\'':
      if (args.escape_single_quote) return EscapeDebug::escaped(EscapeIterInner::backslash('\''));
      break;
    default:
      break;
  }
  // A combining mark right after an opening quote would attach to it on screen.
  if (args.escape_grapheme_extended && c > 0x2FF &&
      unicode::unicode_data::grapheme_extend::lookup(c))
    return EscapeDebug::escaped(EscapeIterInner::unicode(c));
  // Must follow the extender test: a mark such as U+0301 can count as printable and would
  // otherwise be returned unescaped even with the option on.
  if (unicode::printable::is_printable(c)) return EscapeDebug::printable(c);
  return EscapeDebug::escaped(EscapeIterInner::unicode(c));
}

EscapeDefault escape_default(char32_t c) {
  switch (c) {
    case U'\t':
      return EscapeDefault(EscapeIterInner::backslash('t'));
    case U'\n':
      return EscapeDefault(EscapeIterInner::backslash('n'));
    case U'\r':
      return EscapeDefault(EscapeIterInner::backslash('r'));
    case U'\\':
    case U'\'':
    case U'"':
      return EscapeDefault(EscapeIterInner::backslash(static_cast<char>(c)));
    default:
      if (c >= 0x20 && c <= 0x7E) return EscapeDefault(EscapeIterInner::ascii(static_cast<u8>(c)));
      return EscapeDefault(EscapeIterInner::unicode(c));
  }
}

EscapeUnicode escape_unicode(char32_t c) {
  return EscapeUnicode(EscapeIterInner::unicode(c));
}

}  // namespace methods

}  // namespace vela::core::char_

namespace vela::core::fmt {

namespace {
// Writes the bytes between start and end in one call, so an escape partly taken from either end
// shows only its middle.
Result write_inner(const escape::EscapeIterInner& e, Formatter& f) {
  return f.write_str(Str(reinterpret_cast<const char*>(e.buf + e.start), e.len()));
}
}  // namespace

Result Display<char_::EscapeDebug>::fmt(const char_::EscapeDebug& e, Formatter& f) {
  // The length check is needed because printable_char() still returns the character after it has
  // been taken.
  if (e.is_printable()) return e.len() == 0 ? ok() : f.write_char(e.printable_char());
  return write_inner(e.escape(), f);
}

Result Display<char_::EscapeDefault>::fmt(const char_::EscapeDefault& e, Formatter& f) {
  return write_inner(e.escape(), f);
}

Result Display<char_::EscapeUnicode>::fmt(const char_::EscapeUnicode& e, Formatter& f) {
  return write_inner(e.escape(), f);
}

Result Debug<char32_t>::fmt(const char32_t& c, Formatter& f) {
  VELA_FMT_TRY(f.write_char(U'\''));
  char_::EscapeDebug e = char_::methods::escape_debug_ext(c, {true, true, false});
  VELA_FMT_TRY(Display<char_::EscapeDebug>::fmt(e, f));
  return f.write_char(U'\'');
}

}  // namespace vela::core::fmt
