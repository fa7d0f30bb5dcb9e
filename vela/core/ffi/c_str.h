// CStr: a borrowed C string, the bytes up to and including their one terminating NUL.
//
// The C library takes strings by a pointer to their first byte and finds the end by the NUL;
// a CStr keeps that pointer together with the length, so the library can hand it to a C call
// (`as_ptr`) and still look at the bytes without scanning for the end again. The owned form,
// CString, lives in alloc (vela/alloc/ffi/c_str.h).
#pragma once

#include <compare>

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/result/result.h"
#include "vela/core/str/error.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::ffi::c_str {

// Why bytes cannot be taken as a C string whole: a NUL before the last byte, or no NUL at
// the end.
class FromBytesWithNulError {
 public:
  enum class Kind : u8 { InteriorNul, NotNulTerminated };

  static constexpr FromBytesWithNulError interior_nul(usize position) {
    return FromBytesWithNulError(Kind::InteriorNul, position);
  }
  static constexpr FromBytesWithNulError not_nul_terminated() {
    return FromBytesWithNulError(Kind::NotNulTerminated, 0);
  }

  constexpr Kind kind() const { return kind_; }
  // The index of the first NUL, for the interior-NUL kind.
  constexpr usize position() const { return position_; }

  friend constexpr bool operator==(const FromBytesWithNulError&,
                                   const FromBytesWithNulError&) = default;

 private:
  constexpr FromBytesWithNulError(Kind kind, usize position) : kind_(kind), position_(position) {}
  Kind kind_;
  usize position_;
};

// The bytes hold no NUL at all.
struct FromBytesUntilNulError {
  friend constexpr bool operator==(FromBytesUntilNulError, FromBytesUntilNulError) = default;
};

class CStr {
 public:
  // The empty C string: a lone NUL in static storage.
  constexpr CStr() = default;

  // The C string that starts at `ptr`, which must point at NUL-terminated bytes that outlive
  // the view; its length is found by scanning for the NUL.
  static CStr from_ptr(const char* ptr) { return CStr(ptr, __builtin_strlen(ptr) + 1); }
  // Bytes whose only NUL is the last one.
  [[nodiscard]] static Result<CStr, FromBytesWithNulError> from_bytes_with_nul(Slice<u8> bytes);
  // The prefix of `bytes` up to and including the first NUL.
  [[nodiscard]] static Result<CStr, FromBytesUntilNulError> from_bytes_until_nul(Slice<u8> bytes);
  // Bytes the caller knows to end in their only NUL.
  static CStr from_bytes_with_nul_unchecked(Slice<u8> bytes) {
    return CStr(reinterpret_cast<const char*>(bytes.data()), bytes.len());
  }

  // The first byte, for C calls; the NUL follows the bytes.
  constexpr const char* as_ptr() const { return ptr_; }
  // The bytes without the NUL.
  Slice<u8> to_bytes() const { return Slice<u8>(reinterpret_cast<const u8*>(ptr_), len_ - 1); }
  // The bytes with the NUL.
  Slice<u8> to_bytes_with_nul() const { return Slice<u8>(reinterpret_cast<const u8*>(ptr_), len_); }
  // The number of bytes before the NUL.
  constexpr usize count_bytes() const { return len_ - 1; }
  constexpr bool is_empty() const { return len_ == 1; }
  // The bytes as text when they are UTF-8.
  [[nodiscard]] Result<Str, str::Utf8Error> to_str() const;
  // The lossy text form is `alloc::ffi::c_str::to_string_lossy`: it may allocate.

  friend bool operator==(const CStr& a, const CStr& b) {
    return a.len_ == b.len_ && __builtin_memcmp(a.ptr_, b.ptr_, a.len_) == 0;
  }
  // Byte-wise, shorter prefix first (the order of the C library's strcmp).
  friend ::std::strong_ordering operator<=>(const CStr& a, const CStr& b) {
    usize n = a.len_ < b.len_ ? a.len_ : b.len_;
    int c = __builtin_memcmp(a.ptr_, b.ptr_, n - 1);
    if (c != 0) return c < 0 ? ::std::strong_ordering::less : ::std::strong_ordering::greater;
    return a.len_ <=> b.len_;
  }

 private:
  constexpr CStr(const char* ptr, usize len_with_nul) : ptr_(ptr), len_(len_with_nul) {}
  const char* ptr_ = "";
  usize len_ = 1;  // with the NUL, so never zero
};

}  // namespace vela::core::ffi::c_str

namespace vela::core::ffi {
using c_str::CStr;
using c_str::FromBytesUntilNulError;
using c_str::FromBytesWithNulError;
}  // namespace vela::core::ffi

namespace vela::core::fmt {

// The bytes between double quotes, each escaped as `escape_ascii` escapes it: "a\xffb\n".
template <>
struct Debug<ffi::c_str::CStr> {
  static Result fmt(const ffi::c_str::CStr& s, Formatter& f);
};
// "data provided contains an interior nul byte at byte position {}" or "data provided is not
// nul terminated".
template <>
struct Display<ffi::c_str::FromBytesWithNulError> {
  static Result fmt(const ffi::c_str::FromBytesWithNulError& e, Formatter& f);
};
// InteriorNul { position: 3 } or NotNulTerminated
template <>
struct Debug<ffi::c_str::FromBytesWithNulError> {
  static Result fmt(const ffi::c_str::FromBytesWithNulError& e, Formatter& f);
};
// "data provided does not contain a nul"
template <>
struct Display<ffi::c_str::FromBytesUntilNulError> {
  static Result fmt(const ffi::c_str::FromBytesUntilNulError& e, Formatter& f);
};
// FromBytesUntilNulError(())
template <>
struct Debug<ffi::c_str::FromBytesUntilNulError> {
  static Result fmt(const ffi::c_str::FromBytesUntilNulError& e, Formatter& f);
};

}  // namespace vela::core::fmt
