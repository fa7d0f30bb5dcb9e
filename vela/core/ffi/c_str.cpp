// Taking bytes as a C string, and the text forms of CStr and its errors.

#include "vela/core/ffi/c_str.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/slice/escape_ascii.h"
#include "vela/core/slice/memchr.h"
#include "vela/core/str/validations.h"

namespace vela::core::ffi::c_str {

// One scan settles both failures, because the first NUL must also be the last byte. "ab\0" has it
// at 2, and 2 + 1 equals the length 3, so the bytes are taken; "a\0b\0" has it at 1, and 2 differs
// from 4, which gives interior_nul(1).
Result<CStr, FromBytesWithNulError> CStr::from_bytes_with_nul(Slice<u8> bytes) {
  Option<usize> nul = slice::memchr::memchr(0, bytes);
  // Empty input ends here too, as it has no NUL to find.
  if (nul.is_none()) return Err(FromBytesWithNulError::not_nul_terminated());
  if (*nul + 1 != bytes.len()) return Err(FromBytesWithNulError::interior_nul(*nul));
  return Ok(from_bytes_with_nul_unchecked(bytes));
}

Result<CStr, FromBytesUntilNulError> CStr::from_bytes_until_nul(Slice<u8> bytes) {
  Option<usize> nul = slice::memchr::memchr(0, bytes);
  if (nul.is_none()) return Err(FromBytesUntilNulError{});
  // The index found is below the length, so the unchecked slice stays in bounds: "ab\0cd" gives
  // index 2 and the range 0 to 3. Bytes after that NUL are ignored, further NULs included.
  return Ok(from_bytes_with_nul_unchecked(bytes.unchecked_slice(0, *nul + 1)));
}

Result<Str, str::Utf8Error> CStr::to_str() const {
  // The terminating NUL is left out of the check and of the text.
  return str::from_utf8(to_bytes());
}

}  // namespace vela::core::ffi::c_str

namespace vela::core::fmt {

Result Debug<ffi::c_str::CStr>::fmt(const ffi::c_str::CStr& s, Formatter& f) {
  return Debug<slice::ascii::EscapeAscii>::fmt(slice::escape_ascii(s.to_bytes()), f);
}

Result Display<ffi::c_str::FromBytesWithNulError>::fmt(const ffi::c_str::FromBytesWithNulError& e,
                                                       Formatter& f) {
  // The kind has to be tested first: without a terminator the stored position is a plain 0, not
  // the index of a NUL.
  if (e.kind() == ffi::c_str::FromBytesWithNulError::Kind::NotNulTerminated)
    return f.pad("data provided is not nul terminated");
  return vela::write(f, "data provided contains an interior nul byte at byte position {}",
                     e.position());
}

Result Debug<ffi::c_str::FromBytesWithNulError>::fmt(const ffi::c_str::FromBytesWithNulError& e,
                                                     Formatter& f) {
  if (e.kind() == ffi::c_str::FromBytesWithNulError::Kind::NotNulTerminated)
    return f.write_str("NotNulTerminated");
  const usize position = e.position();
  return f.debug_struct_field1_finish("InteriorNul", "position", position);
}

Result Display<ffi::c_str::FromBytesUntilNulError>::fmt(const ffi::c_str::FromBytesUntilNulError&,
                                                        Formatter& f) {
  return f.pad("data provided does not contain a nul");
}

Result Debug<ffi::c_str::FromBytesUntilNulError>::fmt(const ffi::c_str::FromBytesUntilNulError&,
                                                      Formatter& f) {
  // The error carries no data, so a unit value fills the builder's one field.
  const Unit unit{};
  return f.debug_tuple_field1_finish("FromBytesUntilNulError", unit);
}

}  // namespace vela::core::fmt
