// Text escapes: one character escape after another.

#include "vela/core/str/escape.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/str/validations.h"

namespace vela::core::str::iter {

// Brings all three kinds to one result type, so next() and write_to() handle them alike. The
// Unicode kind leaves the switch and reaches the final return.
char_::EscapeDebug EscapeText::escape_char(char32_t c, EscapeKind kind, bool first) {
  switch (kind) {
    case EscapeKind::Debug:
      return char_::methods::escape_debug_ext(c, {first, true, true});
    case EscapeKind::Default: {
      char_::EscapeDefault d = char_::methods::escape_default(c);
      // A default escape of length 1 is the character itself, so it is marked printable and
      // write_to() can keep it in a run.
      if (d.len() == 1) return char_::EscapeDebug::printable(c);
      return char_::EscapeDebug::escaped(d.escape());
    }
    case EscapeKind::Unicode:
      break;
  }
  return char_::EscapeDebug::escaped(char_::methods::escape_unicode(c).escape());
}

Option<char32_t> EscapeText::next() {
  for (;;) {
    if (current_.is_some()) {
      Option<char32_t> c = current_->next();
      if (c.is_some()) return c;
      // The current escape is used up; dropping it lets the loop decode the next character of
      // rest_.
      current_.reset();
    }
    if (rest_.is_empty()) return None;
    usize len;
    char32_t c = validations::decode_utf8(rest_.bytes(), &len);
    rest_ = rest_.unchecked_from(len);
    current_ = escape_char(c, kind_, first_);
    first_ = false;
  }
}

fmt::Result EscapeText::write_to(fmt::Formatter& f) const {
  if (current_.is_some()) {
    // Works on a copy, because this method is const and must leave the iterator's own position
    // unchanged.
    char_::EscapeDebug partial = *current_;
    for (Option<char32_t> c = partial.next(); c.is_some(); c = partial.next())
      VELA_FMT_TRY(f.write_char(*c));
  }
  const u8* p = rest_.bytes();
  // `run` marks the start of the text not written yet and `i` the character being examined. With
  // the Debug kind, "a", newline, "b" writes "a" when the newline is met, then its escape, sets
  // run to 2, and writes "b" after the loop.
  usize run = 0, i = 0;
  bool first = first_;
  while (i < rest_.len()) {
    usize len;
    char32_t c = validations::decode_utf8(p + i, &len);
    char_::EscapeDebug e = escape_char(c, kind_, first);
    first = false;
    if (!e.is_printable()) {
      VELA_FMT_TRY(f.write_str(rest_.unchecked_slice(run, i)));
      VELA_FMT_TRY(fmt::Display<char_::EscapeDebug>::fmt(e, f));
      // Skips the source bytes of the escaped character, which would otherwise be written again
      // with the next run.
      run = i + len;
    }
    i += len;
  }
  return f.write_str(rest_.unchecked_from(run));
}

}  // namespace vela::core::str::iter

namespace vela::core::fmt {

Result Display<str::iter::EscapeDebug>::fmt(const str::iter::EscapeDebug& e, Formatter& f) {
  return e.inner().write_to(f);
}

Result Display<str::iter::EscapeDefault>::fmt(const str::iter::EscapeDefault& e, Formatter& f) {
  return e.inner().write_to(f);
}

Result Display<str::iter::EscapeUnicode>::fmt(const str::iter::EscapeUnicode& e, Formatter& f) {
  return e.inner().write_to(f);
}

}  // namespace vela::core::fmt
