// Debug of text: the quoted form with escapes, and the lossy quoted form of raw bytes.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/str/lossy.h"
#include "vela/core/str/str.h"

namespace vela::core::fmt {

// Debug<Str> (declared with the other primitives in impls.h): "..." with controls, the
// backslash, the double quote, grapheme extenders and unprintable characters escaped; the
// single quote stays as it is.

// "..." with every valid character shown as escape_debug shows it and every byte of a
// broken sequence as \xHH (upper-case hexadecimal).
template <>
struct Debug<str::lossy::Debug> {
  static Result fmt(const str::lossy::Debug& d, Formatter& f);
};

// Utf8Chunk { valid: "...", invalid: [bytes] }
template <>
struct Debug<str::lossy::Utf8Chunk> {
  static Result fmt(const str::lossy::Utf8Chunk& c, Formatter& f);
};

// Utf8Chunks { source: <the lossy form of the bytes not yet split> }
template <>
struct Debug<str::lossy::Utf8Chunks> {
  static Result fmt(const str::lossy::Utf8Chunks& c, Formatter& f);
};

}  // namespace vela::core::fmt
