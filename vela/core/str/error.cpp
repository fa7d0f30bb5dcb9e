// The text forms of Utf8Error.

#include "vela/core/str/error.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/num/fmt_int.h"

namespace vela::core::fmt {

namespace {
// Some(n) or None.
struct ErrorLen {
  Option<u8> len;
};
}  // namespace

// Prints an absent length as None and a present one as a one-field tuple, so a length of 1 reads
// Some(1).
template <>
struct Debug<ErrorLen> {
  static Result fmt(const ErrorLen& e, Formatter& f) {
    if (e.len.is_none()) return f.write_str("None");
    return f.debug_tuple_field1_finish("Some", *e.len);
  }
};

Result Display<str::error::Utf8Error>::fmt(const str::error::Utf8Error& e, Formatter& f) {
  // A present length selects the "invalid" wording: valid_up_to 1 with length 1 gives "invalid
  // utf-8 sequence of 1 bytes from index 1". An absent one means the input ended inside a
  // sequence.
  Option<u8> len = e.error_len();
  if (len.is_some()) {
    return vela::write(f, "invalid utf-8 sequence of {} bytes from index {}", *len,
                       e.valid_up_to());
  }
  return vela::write(f, "incomplete utf-8 byte sequence from index {}", e.valid_up_to());
}

Result Debug<str::error::Utf8Error>::fmt(const str::error::Utf8Error& e, Formatter& f) {
  const usize valid_up_to = e.valid_up_to();
  // Wrapped so that the field is printed through Debug<ErrorLen> above.
  const ErrorLen len{e.error_len()};
  return f.debug_struct_field2_finish("Utf8Error", "valid_up_to", valid_up_to, "error_len", len);
}

}  // namespace vela::core::fmt
