// Utf8Error: where and how a byte sequence fails to be UTF-8.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/types.h"

namespace vela::core::str::error {

class Utf8Error {
 public:
  constexpr Utf8Error(usize valid_up_to, Option<u8> error_len)
      : valid_up_to_(valid_up_to), error_len_(error_len) {}

  // The length of the longest valid prefix; the bad sequence starts here.
  constexpr usize valid_up_to() const { return valid_up_to_; }
  // How many bytes to skip past the bad sequence (1 to 3), or nothing when the input ended
  // in the middle of a sequence that more bytes could still complete.
  constexpr Option<u8> error_len() const { return error_len_; }

  friend constexpr bool operator==(const Utf8Error& a, const Utf8Error& b) {
    return a.valid_up_to_ == b.valid_up_to_ && a.error_len_ == b.error_len_;
  }

 private:
  usize valid_up_to_;
  Option<u8> error_len_;
};

}  // namespace vela::core::str::error

namespace vela::core::str {
using error::Utf8Error;
}

namespace vela::core::fmt {

// "invalid utf-8 sequence of {n} bytes from index {i}", or for input that ended inside a
// sequence "incomplete utf-8 byte sequence from index {i}".
template <>
struct Display<str::error::Utf8Error> {
  static Result fmt(const str::error::Utf8Error& e, Formatter& f);
};
// Utf8Error { valid_up_to: 1, error_len: Some(1) }
template <>
struct Debug<str::error::Utf8Error> {
  static Result fmt(const str::error::Utf8Error& e, Formatter& f);
};

}  // namespace vela::core::fmt
