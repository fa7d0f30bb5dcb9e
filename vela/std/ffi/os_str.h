// OsStr and OsString: the strings of the operating system, which on Linux are arbitrary bytes.
//
// File names, arguments and environment values need not be UTF-8, so the library keeps them
// as bytes and turns them into text only when asked: validated (`to_str`, `into_string`) or
// lossily, with U+FFFD for every broken sequence (`to_string_lossy`, Display). OsStr is a
// borrowed view (pointer and length), OsString owns a growable buffer; neither promises any
// encoding. Slicing at a byte index accepts only indices that cannot split a UTF-8 sequence
// (`check_public_boundary`), so slices of text stay text.
#pragma once

#include <compare>

#include "vela/alloc/boxed/box.h"
#include "vela/alloc/string/cow_str.h"
#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/fmt/write.h"
#include "vela/core/hash/hash.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::std::ffi::os_str {
class OsStr;
}
namespace vela::alloc::boxed {
template <>
class Box<::vela::std::ffi::os_str::OsStr>;
}

namespace vela::std::ffi::os_str {

class OsString;
struct Display;

class OsStr {
 public:
  constexpr OsStr() = default;
  // Text is an OsStr as it is.
  constexpr OsStr(Str s) : ptr_(s.data()), len_(s.len()) {}
  constexpr OsStr(const char* cstr) : OsStr(Str(cstr)) {}
  OsStr(const ::vela::alloc::string::String& s) : OsStr(s.as_str()) {}
  // Any bytes: the operating system gives no encoding.
  static OsStr from_encoded_bytes_unchecked(Slice<u8> bytes) {
    return OsStr(reinterpret_cast<const char*>(bytes.data()), bytes.len());
  }

  Slice<u8> as_encoded_bytes() const { return Slice<u8>(data(), len_); }
  const u8* data() const { return reinterpret_cast<const u8*>(ptr_); }
  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }

  // The bytes as text when they are UTF-8.
  [[nodiscard]] Option<Str> to_str() const;
  // The bytes as text, borrowed when they are UTF-8, otherwise a copy with U+FFFD in place
  // of every broken sequence.
  ::vela::alloc::string::CowStr to_string_lossy() const;
  OsString to_os_string() const;
  // Copies with the ASCII letters mapped and every other byte kept.
  OsString to_ascii_lowercase() const;
  OsString to_ascii_uppercase() const;

  // The bytes [start, end). Both ends must lie inside the string and on a boundary that
  // `check_public_boundary` accepts; anything else panics.
  OsStr slice(usize start, usize end) const;
  OsStr slice_from(usize start) const { return slice(start, len_); }
  OsStr slice_to(usize end) const { return slice(0, end); }
  // Accepts 0, the length, an index next to an ASCII byte, and an index at which a UTF-8
  // sequence begins or ends; panics with "byte index {} is not an OsStr boundary" otherwise.
  void check_public_boundary(usize index) const;

  // The lossy text form for formatting: `vela::format("{}", name.display())`.
  Display display() const;

  friend bool operator==(OsStr a, OsStr b) {
    return a.len_ == b.len_ && (a.len_ == 0 || __builtin_memcmp(a.ptr_, b.ptr_, a.len_) == 0);
  }
  friend ::std::strong_ordering operator<=>(OsStr a, OsStr b) {
    usize n = a.len_ < b.len_ ? a.len_ : b.len_;
    int c = n == 0 ? 0 : __builtin_memcmp(a.ptr_, b.ptr_, n);
    if (c != 0) return c < 0 ? ::std::strong_ordering::less : ::std::strong_ordering::greater;
    return a.len_ <=> b.len_;
  }

 private:
  constexpr OsStr(const char* ptr, usize len) : ptr_(ptr), len_(len) {}
  const char* ptr_ = "";
  usize len_ = 0;
};

// The lossy Display of an OsStr (see Display<OsStr> below).
struct Display {
  OsStr os_str;
};

inline Display OsStr::display() const {
  return Display{*this};
}

class OsString {
 public:
  OsString() = default;
  static OsString with_capacity(usize cap) {
    return OsString(::vela::alloc::vec::Vec<u8>::with_capacity(cap));
  }
  static OsString from(OsStr s) {
    return OsString(::vela::alloc::vec::Vec<u8>::from_slice(s.as_encoded_bytes()));
  }
  // A String's buffer, kept.
  static OsString from(::vela::alloc::string::String&& s) {
    return OsString(::std::move(s).into_bytes());
  }
  static OsString from_encoded_bytes_unchecked(::vela::alloc::vec::Vec<u8>&& bytes) {
    return OsString(::std::move(bytes));
  }

  OsString(OsString&&) noexcept = default;
  OsString& operator=(OsString&&) noexcept = default;
  OsString(const OsString&) = delete;
  OsString& operator=(const OsString&) = delete;
  OsString clone() const { return OsString(inner_.clone()); }

  OsStr as_os_str() const { return OsStr::from_encoded_bytes_unchecked(inner_.as_slice()); }
  operator OsStr() const { return as_os_str(); }
  Slice<u8> as_encoded_bytes() const { return inner_.as_slice(); }
  ::vela::alloc::vec::Vec<u8> into_encoded_bytes() && { return ::std::move(inner_); }
  usize len() const { return inner_.len(); }
  bool is_empty() const { return inner_.is_empty(); }
  usize capacity() const { return inner_.capacity(); }

  // Appends the bytes of `s`, which may be a view into this string itself.
  void push(OsStr s);
  void reserve(usize additional) { inner_.reserve(additional); }
  void reserve_exact(usize additional) { inner_.reserve_exact(additional); }
  void shrink_to_fit() { inner_.shrink_to_fit(); }
  void clear() { inner_.clear(); }
  // Keeps the first `len` bytes (a path buffer cuts at component ends, which are always
  // boundaries).
  void truncate(usize len) { inner_.truncate(len); }

  // The bytes as a String when they are UTF-8; otherwise the same OsString back.
  [[nodiscard]] core::result::Result<::vela::alloc::string::String, OsString> into_string() &&;
  ::vela::alloc::boxed::Box<OsStr> into_boxed_os_str() &&;

  friend bool operator==(const OsString& a, const OsString& b) {
    return a.as_os_str() == b.as_os_str();
  }
  friend bool operator==(const OsString& a, OsStr b) { return a.as_os_str() == b; }
  friend ::std::strong_ordering operator<=>(const OsString& a, const OsString& b) {
    return a.as_os_str() <=> b.as_os_str();
  }

 private:
  explicit OsString(::vela::alloc::vec::Vec<u8>&& v) : inner_(::std::move(v)) {}
  ::vela::alloc::vec::Vec<u8> inner_;
};

// Formatted text appended to an OsString as its UTF-8 bytes:
//   OsStringWriter w(name);
//   vela::write(w, "part-{:04}", n);
// Appending never fails, so neither does any write.
class OsStringWriter final : public core::fmt::Write {
 public:
  explicit OsStringWriter(OsString& s) : s_(&s) {}
  core::fmt::Result write_str(Str s) override;

 private:
  OsString* s_;
};

}  // namespace vela::std::ffi::os_str

namespace vela::alloc::boxed {

// The boxed OsStr: an exactly sized heap copy.
template <>
class Box<::vela::std::ffi::os_str::OsStr> {
 public:
  Box(Box&&) noexcept = default;
  Box& operator=(Box&&) noexcept = default;

  ::vela::std::ffi::os_str::OsStr operator*() const {
    return ::vela::std::ffi::os_str::OsStr::from_encoded_bytes_unchecked(bytes_.as_slice());
  }
  ::vela::std::ffi::os_str::OsString into_os_string() && {
    return ::vela::std::ffi::os_str::OsString::from_encoded_bytes_unchecked(::std::move(bytes_));
  }

 private:
  friend class ::vela::std::ffi::os_str::OsString;
  explicit Box(vec::Vec<u8>&& bytes) : bytes_(::std::move(bytes)) {}
  vec::Vec<u8> bytes_;  // capacity equals length
};

}  // namespace vela::alloc::boxed

namespace vela::std::ffi {
using os_str::OsStr;
using os_str::OsString;
}  // namespace vela::std::ffi

namespace vela::core::fmt {

// Lossy: the valid text with U+FFFD for every broken sequence. Width, fill and precision
// apply to the last run of valid text only (all of it when the bytes are UTF-8); an empty
// string is padded as empty text.
template <>
struct Display<::vela::std::ffi::os_str::OsStr> {
  static Result fmt(const ::vela::std::ffi::os_str::OsStr& s, Formatter& f);
};
template <>
struct Display<::vela::std::ffi::os_str::Display> {
  static Result fmt(const ::vela::std::ffi::os_str::Display& d, Formatter& f) {
    return Display<::vela::std::ffi::os_str::OsStr>::fmt(d.os_str, f);
  }
};
template <>
struct Display<::vela::std::ffi::os_str::OsString> {
  static Result fmt(const ::vela::std::ffi::os_str::OsString& s, Formatter& f) {
    return Display<::vela::std::ffi::os_str::OsStr>::fmt(s.as_os_str(), f);
  }
};
// A quoted string: valid text escaped as Debug of text escapes it, each byte of a broken
// sequence as \xHH (upper-case hexadecimal).
template <>
struct Debug<::vela::std::ffi::os_str::OsStr> {
  static Result fmt(const ::vela::std::ffi::os_str::OsStr& s, Formatter& f);
};
template <>
struct Debug<::vela::std::ffi::os_str::OsString> {
  static Result fmt(const ::vela::std::ffi::os_str::OsString& s, Formatter& f) {
    return Debug<::vela::std::ffi::os_str::OsStr>::fmt(s.as_os_str(), f);
  }
};

}  // namespace vela::core::fmt

namespace vela::core::hash {
// As the slice of its bytes: the length, then the bytes (which may hold any value, so no
// terminator would do).
template <>
struct Hash<::vela::std::ffi::os_str::OsStr> {
  template <class H>
  static void hash(const ::vela::std::ffi::os_str::OsStr& s, H& h) {
    Hash<Slice<u8>>::hash(s.as_encoded_bytes(), h);
  }
};
template <>
struct Hash<::vela::std::ffi::os_str::OsString> {
  template <class H>
  static void hash(const ::vela::std::ffi::os_str::OsString& s, H& h) {
    Hash<Slice<u8>>::hash(s.as_encoded_bytes(), h);
  }
};
template <>
struct Borrow<::vela::std::ffi::os_str::OsString, ::vela::std::ffi::os_str::OsStr> {
  static ::vela::std::ffi::os_str::OsStr borrow(const ::vela::std::ffi::os_str::OsString& s) {
    return s.as_os_str();
  }
};
}  // namespace vela::core::hash
