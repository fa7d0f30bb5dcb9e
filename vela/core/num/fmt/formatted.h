// A rendered number as a sign and a list of parts, for numbers whose text mixes digits with
// long runs of zeros (exponent forms with a precision, fixed-point floats).
#pragma once

#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::num::fmt {

class Part {
 public:
  enum class Kind : u8 { Zero, Num, Copy };

  // n characters "0".
  static constexpr Part zero(usize n) { return Part(Kind::Zero, n, 0, {}); }
  // v in decimal, without leading zeros.
  static constexpr Part num(u16 v) { return Part(Kind::Num, 0, v, {}); }
  // The bytes as they are; always ASCII.
  static constexpr Part copy(Slice<u8> bytes) { return Part(Kind::Copy, 0, 0, bytes); }
  static Part copy(Str text) { return copy(text.as_bytes()); }

  constexpr Kind kind() const { return kind_; }
  constexpr usize zeros() const { return zeros_; }
  constexpr u16 value() const { return num_; }
  constexpr Slice<u8> bytes() const { return bytes_; }

  // The number of characters the part writes.
  constexpr usize len() const {
    switch (kind_) {
      case Kind::Zero:
        return zeros_;
      case Kind::Num:
        return num_ < 10 ? 1 : num_ < 100 ? 2 : num_ < 1000 ? 3 : num_ < 10000 ? 4 : 5;
      case Kind::Copy:
        return bytes_.len();
    }
    return 0;
  }

 private:
  constexpr Part(Kind k, usize zeros, u16 num, Slice<u8> bytes)
      : kind_(k), num_(num), zeros_(zeros), bytes_(bytes) {}

  Kind kind_;
  u16 num_;
  usize zeros_;
  Slice<u8> bytes_;
};

struct Formatted {
  Str sign;  // "", "-" or "+"
  Slice<Part> parts;

  // The number of characters of the whole number, sign included.
  constexpr usize len() const {
    usize n = sign.len();
    for (const Part& p : parts) n += p.len();
    return n;
  }
};

}  // namespace vela::core::num::fmt
