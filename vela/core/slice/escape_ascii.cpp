// Escaping a byte slice.

#include "vela/core/slice/escape_ascii.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/str/str.h"

namespace vela::core::slice::ascii {

namespace {
// Bytes that escape_default leaves as they are.
inline bool stands_for_itself(u8 b) {
  // Must agree with EscapeDefault: a byte accepted here that it escapes would make write_to differ
  // from next().
  return b >= 0x20 && b <= 0x7E && b != '\\' && b != '\'' && b != '"';
}
}  // namespace

// Drains the current escape before loading the next byte's, so 0x00 takes four calls: backslash,
// x, 0, 0.
Option<u8> EscapeAscii::next() {
  for (;;) {
    if (current_.is_some()) {
      Option<u8> b = current_->next();
      if (b.is_some()) return b;
      current_.reset();
    }
    if (rest_.is_empty()) return None;
    current_ = core::ascii::EscapeDefault(rest_[0]);
    rest_ = rest_.unchecked_slice(1, rest_.len());
  }
}

fmt::Result EscapeAscii::write_to(fmt::Formatter& f) const {
  // An escape partly drained by next() comes first: once its backslash is taken, \x00 continues as
  // x00.
  if (current_.is_some()) VELA_FMT_TRY(f.write_str(current_->as_str()));
  const u8* p = rest_.data();
  const usize len = rest_.len();
  usize run = 0;
  for (usize i = 0; i < len; ++i) {
    if (stands_for_itself(p[i])) continue;
    // The run holds only ASCII, so it is text.
    VELA_FMT_TRY(f.write_str(Str(reinterpret_cast<const char*>(p + run), i - run)));
    VELA_FMT_TRY(f.write_str(core::ascii::EscapeDefault(p[i]).as_str()));
    // The next run starts past the escaped byte. Two escaped bytes in a row leave it empty: for
    // 0x00 then a quote, run and i are both 1.
    run = i + 1;
  }
  return f.write_str(Str(reinterpret_cast<const char*>(p + run), len - run));
}

}  // namespace vela::core::slice::ascii

namespace vela::core::fmt {

Result Display<slice::ascii::EscapeAscii>::fmt(const slice::ascii::EscapeAscii& e, Formatter& f) {
  return e.write_to(f);
}

Result Debug<slice::ascii::EscapeAscii>::fmt(const slice::ascii::EscapeAscii& e, Formatter& f) {
  VELA_FMT_TRY(f.write_char(U'"'));
  VELA_FMT_TRY(e.write_to(f));
  return f.write_char(U'"');
}

}  // namespace vela::core::fmt
