// CString: an owned C string, a heap buffer that ends with exactly one NUL and holds no other.
//
// It is how text and paths reach the C library when they are too long for a stack buffer,
// and how C strings are kept after a call returns them. Making one checks for interior NULs
// (NulError); taking over a buffer that should already end in a NUL checks that too
// (FromVecWithNulError). `Box<CStr>` is the exactly sized, unchangeable form.
#pragma once

#include "vela/alloc/boxed/box.h"
#include "vela/alloc/string/cow_str.h"
#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/ffi/c_str.h"
#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/mem/move.h"
#include "vela/core/result/result.h"
#include "vela/core/str/error.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::alloc::boxed {
template <>
class Box<core::ffi::c_str::CStr>;
}

namespace vela::alloc::ffi::c_str {

using core::ffi::c_str::CStr;

// A NUL inside the bytes given for a new C string: where the first one is, and the bytes.
class NulError {
 public:
  NulError(usize position, vec::Vec<u8>&& bytes)
      : position_(position), bytes_(::std::move(bytes)) {}

  usize nul_position() const { return position_; }
  Slice<u8> as_bytes() const { return bytes_.as_slice(); }
  vec::Vec<u8> into_vec() && { return ::std::move(bytes_); }

 private:
  usize position_;
  vec::Vec<u8> bytes_;
};

// A buffer that was to end in its only NUL but does not, and the buffer itself.
class FromVecWithNulError {
 public:
  using Kind = core::ffi::c_str::FromBytesWithNulError::Kind;

  FromVecWithNulError(core::ffi::c_str::FromBytesWithNulError kind, vec::Vec<u8>&& bytes)
      : kind_(kind), bytes_(::std::move(bytes)) {}

  Kind kind() const { return kind_.kind(); }
  // The index of the first NUL, for the interior-NUL kind.
  usize position() const { return kind_.position(); }
  Slice<u8> as_bytes() const { return bytes_.as_slice(); }
  vec::Vec<u8> into_bytes() && { return ::std::move(bytes_); }

 private:
  core::ffi::c_str::FromBytesWithNulError kind_;
  vec::Vec<u8> bytes_;
};

class IntoStringError;

class CString {
 public:
  // The empty C string.
  CString() : inner_(vec::Vec<u8>{0}) {}

  // A copy of `bytes` with a NUL added, in a buffer of exactly that size; an interior NUL
  // gives the error, which holds the copy (without the added byte).
  [[nodiscard]] static Result<CString, NulError> new_(Slice<u8> bytes);
  [[nodiscard]] static Result<CString, NulError> new_(Str text) { return new_(text.as_bytes()); }
  // The same, reusing the buffer.
  [[nodiscard]] static Result<CString, NulError> new_(vec::Vec<u8>&& bytes);
  // A buffer whose only NUL is its last byte, taken as it is (no reallocation).
  [[nodiscard]] static Result<CString, FromVecWithNulError> from_vec_with_nul(vec::Vec<u8>&& v);
  // Buffers the caller knows to hold no NUL, or to end in their only NUL.
  static CString from_vec_unchecked(vec::Vec<u8>&& v) {
    v.reserve_exact(1);
    v.push(0);
    return CString(::std::move(v));
  }
  static CString from_vec_with_nul_unchecked(vec::Vec<u8>&& v) { return CString(::std::move(v)); }
  // A copy of a borrowed C string.
  static CString from(const CStr& s) {
    return CString(vec::Vec<u8>::from_slice(s.to_bytes_with_nul()));
  }
  // Takes back a pointer that `into_raw` gave out; its length is found again by the NUL (so
  // a NUL written into it meanwhile shortens the string).
  static CString from_raw(char* ptr);

  CString(CString&&) noexcept = default;
  CString& operator=(CString&& o) noexcept {
    if (this != &o) {
      wipe();
      inner_ = ::std::move(o.inner_);
    }
    return *this;
  }
  CString(const CString&) = delete;
  CString& operator=(const CString&) = delete;
  // The first byte is zeroed before the buffer is freed, so a pointer kept past the end of
  // the string's life sees an empty string rather than stale bytes.
  ~CString() { wipe(); }
  CString clone() const { return CString(inner_.clone()); }

  CStr as_c_str() const { return CStr::from_bytes_with_nul_unchecked(inner_.as_slice()); }
  operator CStr() const { return as_c_str(); }
  const char* as_ptr() const { return reinterpret_cast<const char*>(inner_.data()); }
  Slice<u8> as_bytes() const { return Slice<u8>(inner_.data(), inner_.len() - 1); }
  Slice<u8> as_bytes_with_nul() const { return inner_.as_slice(); }

  // Gives up the buffer; `from_raw` takes it back.
  char* into_raw() &&;
  // The bytes without the NUL.
  vec::Vec<u8> into_bytes() &&;
  vec::Vec<u8> into_bytes_with_nul() && { return ::std::move(inner_); }
  // The bytes as a String when they are UTF-8; otherwise the error gives the C string back.
  [[nodiscard]] Result<string::String, IntoStringError> into_string() &&;
  boxed::Box<CStr> into_boxed_c_str() &&;

  friend bool operator==(const CString& a, const CString& b) {
    return a.as_c_str() == b.as_c_str();
  }

 private:
  explicit CString(vec::Vec<u8>&& v) : inner_(::std::move(v)) {}
  void wipe() {
    if (inner_.len() != 0) inner_.data()[0] = 0;
  }
  vec::Vec<u8> inner_;  // ends in its only NUL, except after a move
};

// A C string whose bytes are not UTF-8, and why.
class IntoStringError {
 public:
  IntoStringError(CString&& inner, core::str::Utf8Error error)
      : inner_(::std::move(inner)), error_(error) {}

  CString into_cstring() && { return ::std::move(inner_); }
  const CString& as_cstring() const { return inner_; }
  core::str::Utf8Error utf8_error() const { return error_; }

 private:
  CString inner_;
  core::str::Utf8Error error_;
};

// The text of a C string, borrowed when it is UTF-8 and otherwise a copy with every invalid
// sequence replaced by U+FFFD.
string::CowStr to_string_lossy(const CStr& s);

}  // namespace vela::alloc::ffi::c_str

namespace vela::alloc::boxed {

// The boxed C string: an exactly sized heap copy that ends in its only NUL.
template <>
class Box<core::ffi::c_str::CStr> {
 public:
  Box() : Box(ffi::c_str::CString().into_boxed_c_str()) {}
  Box(Box&&) noexcept = default;
  Box& operator=(Box&&) noexcept = default;

  core::ffi::c_str::CStr operator*() const {
    return core::ffi::c_str::CStr::from_bytes_with_nul_unchecked(bytes_.as_slice());
  }
  ffi::c_str::CString into_c_string() && {
    return ffi::c_str::CString::from_vec_with_nul_unchecked(::std::move(bytes_));
  }

 private:
  friend class ffi::c_str::CString;
  explicit Box(vec::Vec<u8>&& bytes) : bytes_(::std::move(bytes)) {}
  vec::Vec<u8> bytes_;  // capacity equals length
};

}  // namespace vela::alloc::boxed

namespace vela::alloc::ffi {
using c_str::CString;
using c_str::FromVecWithNulError;
using c_str::IntoStringError;
using c_str::NulError;
}  // namespace vela::alloc::ffi

namespace vela::core::fmt {

// "nul byte found in provided data at position: {}"
template <>
struct Display<::vela::alloc::ffi::c_str::NulError> {
  static Result fmt(const ::vela::alloc::ffi::c_str::NulError& e, Formatter& f);
};
// NulError(1, [97, 0, 98])
template <>
struct Debug<::vela::alloc::ffi::c_str::NulError> {
  static Result fmt(const ::vela::alloc::ffi::c_str::NulError& e, Formatter& f);
};
// "data provided contains an interior nul byte at pos {}" or "data provided is not nul
// terminated".
template <>
struct Display<::vela::alloc::ffi::c_str::FromVecWithNulError> {
  static Result fmt(const ::vela::alloc::ffi::c_str::FromVecWithNulError& e, Formatter& f);
};
// FromVecWithNulError { error_kind: InteriorNul(1), bytes: [...] }
template <>
struct Debug<::vela::alloc::ffi::c_str::FromVecWithNulError> {
  static Result fmt(const ::vela::alloc::ffi::c_str::FromVecWithNulError& e, Formatter& f);
};
// "C string contained non-utf8 bytes"
template <>
struct Display<::vela::alloc::ffi::c_str::IntoStringError> {
  static Result fmt(const ::vela::alloc::ffi::c_str::IntoStringError& e, Formatter& f);
};
// IntoStringError { inner: "...", error: Utf8Error { ... } }
template <>
struct Debug<::vela::alloc::ffi::c_str::IntoStringError> {
  static Result fmt(const ::vela::alloc::ffi::c_str::IntoStringError& e, Formatter& f);
};
// As the borrowed form shows it.
template <>
struct Debug<::vela::alloc::ffi::c_str::CString> {
  static Result fmt(const ::vela::alloc::ffi::c_str::CString& s, Formatter& f) {
    return Debug<core::ffi::c_str::CStr>::fmt(s.as_c_str(), f);
  }
};

}  // namespace vela::core::fmt
