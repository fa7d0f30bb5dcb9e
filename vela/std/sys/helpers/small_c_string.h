// Running an operation on a path or byte string as a C string.
//
// Every system call that takes a path converts it here. Bytes shorter than
// MAX_STACK_ALLOCATION are copied into a buffer on the stack and given their NUL there, so the
// common call makes no allocation; longer ones become a CString on the heap for the length of
// the call. A NUL inside the bytes fails the same way on both roads, before the operation
// runs: "file name contained an unexpected NUL byte" (InvalidInput).
//
//   return run_path_with_cstr(path, [](CStr p) { return cvt_unit(::unlink(p.as_ptr())); });
#pragma once

#include <type_traits>

#include "vela/alloc/ffi/c_str.h"
#include "vela/core/ffi/c_str.h"
#include "vela/core/mem/move.h"
#include "vela/core/result/result.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/types.h"

namespace vela::std::sys::helpers::small_c_string {

// The size of the stack buffer, NUL included: bytes of length 383 and less stay on the stack.
inline constexpr usize MAX_STACK_ALLOCATION = 384;

// What the operation returns: an io::Result of some value.
template <class F>
using CStrResult = ::std::invoke_result_t<F&, core::ffi::CStr>;

// The bytes with a NUL appended in a heap buffer, or the NUL error.
[[nodiscard]] io::Result<::vela::alloc::ffi::CString> cstring_for(Slice<u8> bytes);

// The stack road: `bytes` is shorter than MAX_STACK_ALLOCATION.
template <class F>
CStrResult<F> run_with_cstr_stack(Slice<u8> bytes, F& f) {
  u8 buf[MAX_STACK_ALLOCATION];  // only the first len + 1 bytes are written and read
  if (bytes.len() != 0) __builtin_memcpy(buf, bytes.data(), bytes.len());
  buf[bytes.len()] = 0;
  auto c = core::ffi::CStr::from_bytes_with_nul(Slice<u8>(buf, bytes.len() + 1));
  if (c.is_err()) return Err(io::Error::from_static_message(io::error::NUL_BYTE_IN_FILE_NAME));
  return f(c.value());
}

// The heap road: a CString that lives until the operation returns.
template <class F>
CStrResult<F> run_with_cstr_allocating(Slice<u8> bytes, F& f) {
  io::Result<::vela::alloc::ffi::CString> c = cstring_for(bytes);
  if (c.is_err()) return Err(::std::move(c.error()));
  return f(c.value().as_c_str());
}

template <class F>
CStrResult<F> run_with_cstr(Slice<u8> bytes, F&& f) {
  if (bytes.len() >= MAX_STACK_ALLOCATION) return run_with_cstr_allocating(bytes, f);
  return run_with_cstr_stack(bytes, f);
}

template <class F>
CStrResult<F> run_path_with_cstr(path::Path path, F&& f) {
  return run_with_cstr(path.as_encoded_bytes(), f);
}

}  // namespace vela::std::sys::helpers::small_c_string

namespace vela::std::sys::helpers {
using small_c_string::MAX_STACK_ALLOCATION;
using small_c_string::run_path_with_cstr;
using small_c_string::run_with_cstr;
}  // namespace vela::std::sys::helpers
