// The heap road of the C-string conversion.

#include "vela/std/sys/helpers/small_c_string.h"

namespace vela::std::sys::helpers::small_c_string {

io::Result<::vela::alloc::ffi::CString> cstring_for(Slice<u8> bytes) {
  auto c = ::vela::alloc::ffi::CString::new_(bytes);
  // The NulError and its copy of the bytes are dropped: the caller learns only that the
  // name cannot be passed on.
  if (c.is_err()) return Err(io::Error::from_static_message(io::error::NUL_BYTE_IN_FILE_NAME));
  return Ok(::std::move(c.value()));
}

}  // namespace vela::std::sys::helpers::small_c_string
