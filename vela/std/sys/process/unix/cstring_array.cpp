/*
 * Keeps owned C strings as raw pointers in a vector closed by a null pointer, the layout the exec
 * functions expect for argv and envp. A string's ownership enters through into_raw() and leaves
 * through from_raw(), so each pointer must be turned back exactly once.
 */
#include "vela/std/sys/process/unix/cstring_array.h"

#include <utility>

#include "vela/core/fmt/builders.h"
#include "vela/core/panicking/panic.h"

namespace vela::std::sys::process::unix {

using ::vela::alloc::ffi::CString;

// Room for n strings and the closing null, which is stored at once so that an empty array is
// already well formed.
CStringArray::CStringArray(usize n) : ptrs_(PtrVec::with_capacity(n + 1)) {
  ptrs_.push(nullptr);
}

CStringArray& CStringArray::operator=(CStringArray&& o) noexcept {
  if (this != &o) {
    free_strings();
    ptrs_ = ::std::move(o.ptrs_);
  }
  return *this;
}

void CStringArray::free_strings() {
  // The temporary CString takes the pointer back and frees it at the end of the statement.
  for (usize i = 0; i < len(); ++i) (void)CString::from_raw(ptrs_[i]);
  ptrs_.clear();
}

void CStringArray::push(CString s) {
  // The null pointer moves up one place; the new string takes its old slot.
  if (ptrs_.is_empty()) ptrs_.push(nullptr);
  // Pushing b onto [a, null] gives [a, null, null] and then [a, b, null], so the vector ends in
  // null throughout.
  ptrs_.push(nullptr);
  ptrs_[ptrs_.len() - 2] = ::std::move(s).into_raw();
}

void CStringArray::set(usize i, CString s) {
  if (i >= len()) core::panicking::panic_bounds_check(i, len());
  (void)CString::from_raw(ptrs_[i]);
  ptrs_[i] = ::std::move(s).into_raw();
}

core::ffi::CStr CStringArray::operator[](usize i) const {
  if (i >= len()) core::panicking::panic_bounds_check(i, len());
  return core::ffi::CStr::from_ptr(ptrs_[i]);
}

}  // namespace vela::std::sys::process::unix

namespace vela::core::fmt {

Result Debug<::vela::std::sys::process::unix::CStringArray>::fmt(
    const ::vela::std::sys::process::unix::CStringArray& a, Formatter& f) {
  builders::DebugList list = f.debug_list();
  for (usize i = 0; i < a.len(); ++i) {
    core::ffi::CStr s = a[i];
    list.entry(s);
  }
  return list.finish();
}

}  // namespace vela::core::fmt
