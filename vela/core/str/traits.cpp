// The messages of failed text slicing.

#include "vela/core/str/traits.h"

#include "vela/core/char/escape.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/panicking/panic.h"
#include "vela/core/str/validations.h"

namespace vela::core::str {

namespace {
// A limit in bytes, not characters. The cut moves down to a character boundary, so the text shown
// can be up to 3 bytes shorter.
constexpr usize MAX_DISPLAY_LENGTH = 256;

// A byte range in the form start..end.
struct ByteRange {
  usize start;
  usize end;
};
}  // namespace

}  // namespace vela::core::str

namespace vela::core::fmt {
// Has to be declared ahead of slice_error_fail, which formats a ByteRange with {:?}.
template <>
struct Debug<str::ByteRange> {
  static Result fmt(const str::ByteRange& r, Formatter& f) {
    VELA_FMT_TRY(Debug<usize>::fmt(r.start, f));
    VELA_FMT_TRY(f.write_str(".."));
    return Debug<usize>::fmt(r.end, f);
  }
};
}  // namespace vela::core::fmt

namespace vela::core::str {

void slice_error_fail(Str s, usize begin, usize end, const Location& loc) {
  const usize shown_len = floor_char_boundary(s, MAX_DISPLAY_LENGTH);
  const Str shown = s.unchecked_to(shown_len);
  const Str ellipsis = shown_len < s.len() ? "[...]" : "";

  // Bounds are checked first because the steps below rely on both ends lying within s. If both are
  // too large, begin is reported: 9 and 8 on a six-byte text name 9.
  if (begin > s.len() || end > s.len()) {
    const usize oob = begin > s.len() ? begin : end;
    panicking::panic_fmt(
        vela::format_args("byte index {} is out of bounds of `{}`{}", oob, shown, ellipsis), loc);
  }
  if (end < begin) {
    panicking::panic_fmt(vela::format_args("begin <= end ({} <= {}) when slicing `{}`{}", begin,
                                           end, shown, ellipsis),
                         loc);
  }
  // begin wins when both ends are inside characters. end is chosen without a test of its own,
  // hence the check that follows.
  const usize index = !s.is_char_boundary(begin) ? begin : end;
  if (s.is_char_boundary(index)) {
    // Both ends are boundaries: nothing failed, yet the caller asked for the report.
    panicking::panic_fmt(
        vela::format_args("failed to slice string `{}`{} at {}..{}", shown, ellipsis, begin, end),
        loc);
  }
  // index is neither 0 nor s.len() here, since both count as boundaries, so a whole character
  // surrounds it and decoding stays within s. For index 2 in "h\xC3\xA9llo" the start is 1 and the
  // length 2, giving the range 1..3.
  const usize char_start = floor_char_boundary(s, index);
  usize char_len;
  const char32_t c = validations::decode_utf8(s.bytes() + char_start, &char_len);
  const ByteRange range{char_start, char_start + char_len};
  panicking::panic_fmt(
      vela::format_args("byte index {} is not a char boundary; it is inside {:?} (bytes {:?}) of "
                        "`{}`{}",
                        index, c, range, shown, ellipsis),
      loc);
}

namespace traits {
// index_inclusive calls this before it adds 1 to the last index, as that sum would wrap to 0.
void str_index_overflow_fail(const Location& loc) {
  panicking::panic("attempted to index str up to maximum usize", loc);
}
}  // namespace traits

}  // namespace vela::core::str
