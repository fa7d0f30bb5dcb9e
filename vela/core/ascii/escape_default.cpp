// The byte escape.

#include "vela/core/ascii/escape_default.h"

#include "vela/core/fmt/formatter.h"

namespace vela::core::ascii {

namespace {
constexpr char HEX_DIGITS[] = "0123456789abcdef";
}

// Picks the shortest form: a backslash pair for the bytes that have one, the byte itself if
// printable, otherwise four characters of hex.
EscapeDefault::EscapeDefault(u8 byte) : inner_{} {
  switch (byte) {
    case '\t':
      inner_ = escape::EscapeIterInner::backslash('t');
      return;
    case '\n':
      inner_ = escape::EscapeIterInner::backslash('n');
      return;
    case '\r':
      inner_ = escape::EscapeIterInner::backslash('r');
      return;
    // These are printable too, so they must be caught before the range test below, which would
    // pass them through unescaped.
    case '\\':
    case '\'':
    case '"':
      inner_ = escape::EscapeIterInner::backslash(static_cast<char>(byte));
      return;
    default:
      break;
  }
  if (byte >= 0x20 && byte <= 0x7E) {
    inner_ = escape::EscapeIterInner::ascii(byte);
    return;
  }
  // High nibble first, two digits even for small values: 0x1B gives \x1b and 0 gives \x00.
  inner_.buf[0] = '\\';
  inner_.buf[1] = 'x';
  inner_.buf[2] = static_cast<u8>(HEX_DIGITS[byte >> 4]);
  inner_.buf[3] = static_cast<u8>(HEX_DIGITS[byte & 0xF]);
  inner_.start = 0;
  inner_.end = 4;
}

}  // namespace vela::core::ascii

namespace vela::core::fmt {

Result Display<ascii::EscapeDefault>::fmt(const ascii::EscapeDefault& e, Formatter& f) {
  return f.write_str(e.as_str());
}

// The escaped text holds no bare double quote, so the enclosing ones stay unambiguous.
Result Debug<ascii::EscapeDefault>::fmt(const ascii::EscapeDefault& e, Formatter& f) {
  VELA_FMT_TRY(f.write_char(U'"'));
  VELA_FMT_TRY(f.write_str(e.as_str()));
  return f.write_char(U'"');
}

}  // namespace vela::core::fmt
