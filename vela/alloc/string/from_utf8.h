// Owned strings from bytes: validating (from_utf8) and lossy (one U+FFFD for each maximal
// invalid subpart), and FromUtf8Error, which hands the rejected bytes back.
#pragma once

#include "vela/alloc/string/cow_str.h"
#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/mem/move.h"
#include "vela/core/result/result.h"
#include "vela/core/str/error.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"

namespace vela::alloc::string {

class FromUtf8Error {
 public:
  FromUtf8Error(vec::Vec<u8>&& bytes, core::str::Utf8Error error)
      : bytes_(::std::move(bytes)), error_(error) {}

  // The rejected bytes.
  Slice<u8> as_bytes() const { return bytes_.as_slice(); }
  vec::Vec<u8> into_bytes() && { return ::std::move(bytes_); }
  // Where and how the bytes fail to be UTF-8.
  const core::str::Utf8Error& utf8_error() const { return error_; }
  // The rejected bytes made into a string by the lossy rule.
  String into_utf8_lossy() &&;

 private:
  vec::Vec<u8> bytes_;
  core::str::Utf8Error error_;
};

// The bytes as a string, their buffer reused, or the error that holds them.
core::result::Result<String, FromUtf8Error> from_utf8(vec::Vec<u8>&& bytes);

// The input itself when it is valid; otherwise a new string in which every maximal invalid
// subpart is one U+FFFD.
CowStr from_utf8_lossy(Slice<u8> bytes);

// The same for an owned buffer, which becomes the string when it is valid.
String from_utf8_lossy_owned(vec::Vec<u8>&& bytes);

}  // namespace vela::alloc::string

namespace vela::core::fmt {

// The Display of the Utf8Error.
template <>
struct Display<::vela::alloc::string::FromUtf8Error> {
  static Result fmt(const ::vela::alloc::string::FromUtf8Error& e, Formatter& f);
};
// FromUtf8Error { bytes: [...], error: Utf8Error { ... } }
template <>
struct Debug<::vela::alloc::string::FromUtf8Error> {
  static Result fmt(const ::vela::alloc::string::FromUtf8Error& e, Formatter& f);
};

}  // namespace vela::core::fmt
