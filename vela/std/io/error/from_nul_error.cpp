// The I/O error of a C string with an interior NUL.

#include "vela/std/io/error.h"

namespace vela::std::io::error {

Error Error::from(::vela::alloc::ffi::c_str::NulError&& e) {
  (void)::std::move(e).into_vec();
  return from_static_message(NUL_BYTE_IN_DATA);
}

}  // namespace vela::std::io::error
