// CStringArray: owned C strings laid out as the C library wants an argument or environment
// vector, pointers to the strings followed by one null pointer, so `as_ptr()` goes straight to
// execvp or posix_spawnp without building anything at spawn time.
//
// The array owns the strings (each is a CString given up with into_raw) and frees them when it
// goes; the null pointer at the end is always there, including in an empty array.
#pragma once

#include "vela/alloc/ffi/c_str.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/ffi/c_str.h"
#include "vela/core/fmt/formatter.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::process::unix {

class CStringArray {
 public:
  CStringArray() : CStringArray(0) {}
  // Room for `n` strings and the null pointer.
  static CStringArray with_capacity(usize n) { return CStringArray(n); }

  CStringArray(CStringArray&& o) noexcept : ptrs_(static_cast<PtrVec&&>(o.ptrs_)) {}
  CStringArray& operator=(CStringArray&& o) noexcept;
  CStringArray(const CStringArray&) = delete;
  CStringArray& operator=(const CStringArray&) = delete;
  ~CStringArray() { free_strings(); }

  // Appends `s` before the null pointer.
  void push(::vela::alloc::ffi::CString s);
  // Replaces string `i`; panics with the bounds message past the end.
  void set(usize i, ::vela::alloc::ffi::CString s);

  usize len() const { return ptrs_.len() == 0 ? 0 : ptrs_.len() - 1; }
  bool is_empty() const { return len() == 0; }
  // String `i`; panics with the bounds message past the end.
  core::ffi::CStr operator[](usize i) const;
  // The vector as execvp takes it.
  char* const* as_ptr() const { return const_cast<char* const*>(ptrs_.data()); }

 private:
  using PtrVec = ::vela::alloc::vec::Vec<char*>;
  explicit CStringArray(usize n);
  void free_strings();

  PtrVec ptrs_;  // the strings, then null; empty only once moved from
};

}  // namespace vela::std::sys::process::unix

namespace vela::core::fmt {
// The strings as a list: ["ls", "-l"].
template <>
struct Debug<::vela::std::sys::process::unix::CStringArray> {
  static Result fmt(const ::vela::std::sys::process::unix::CStringArray& a, Formatter& f);
};
}  // namespace vela::core::fmt
