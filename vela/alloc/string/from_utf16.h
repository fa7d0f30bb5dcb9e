// Owned strings from UTF-16: from code units, or from bytes in little- or big-endian order;
// strict (an unpaired surrogate fails) or lossy (it becomes U+FFFD).
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/result/result.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::alloc::string {

// The input held an unpaired surrogate (or, from bytes, an odd number of bytes).
struct FromUtf16Error {
  friend constexpr bool operator==(FromUtf16Error, FromUtf16Error) { return true; }
};

core::result::Result<String, FromUtf16Error> from_utf16(Slice<u16> units);
String from_utf16_lossy(Slice<u16> units);

// From bytes, two per unit; an odd byte count fails.
core::result::Result<String, FromUtf16Error> from_utf16le(Slice<u8> bytes);
core::result::Result<String, FromUtf16Error> from_utf16be(Slice<u8> bytes);
// Lossy from bytes; a trailing odd byte adds one U+FFFD at the end.
String from_utf16le_lossy(Slice<u8> bytes);
String from_utf16be_lossy(Slice<u8> bytes);

}  // namespace vela::alloc::string

namespace vela::core::fmt {

// "invalid utf-16: lone surrogate found"
template <>
struct Display<::vela::alloc::string::FromUtf16Error> {
  static Result fmt(const ::vela::alloc::string::FromUtf16Error& e, Formatter& f);
};
// FromUtf16Error(())
template <>
struct Debug<::vela::alloc::string::FromUtf16Error> {
  static Result fmt(const ::vela::alloc::string::FromUtf16Error& e, Formatter& f);
};

}  // namespace vela::core::fmt
