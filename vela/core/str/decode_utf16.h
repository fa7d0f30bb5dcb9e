// Decoding UTF-16 code units into characters, reporting each unpaired surrogate.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::char_::decode {

// A surrogate that is not part of a high-low pair.
class DecodeUtf16Error {
 public:
  explicit constexpr DecodeUtf16Error(u16 code) : code_(code) {}
  constexpr u16 unpaired_surrogate() const { return code_; }
  friend constexpr bool operator==(DecodeUtf16Error, DecodeUtf16Error) = default;

 private:
  u16 code_;
};

constexpr bool is_high_surrogate(u16 u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool is_low_surrogate(u16 u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}
constexpr char32_t combine_surrogates(u16 high, u16 low) {
  return static_cast<char32_t>(0x10000 + ((static_cast<u32>(high) - 0xD800) << 10) +
                               (static_cast<u32>(low) - 0xDC00));
}

// Yields a character for every unit or surrogate pair and an error for every unpaired
// surrogate; after an error, decoding goes on with the next unit.
class DecodeUtf16 {
 public:
  explicit constexpr DecodeUtf16(Slice<u16> units) : units_(units) {}

  constexpr Option<Result<char32_t, DecodeUtf16Error>> next() {
    using R = Result<char32_t, DecodeUtf16Error>;
    if (pos_ == units_.len()) return None;
    const u16 u = units_[pos_++];
    if (u < 0xD800 || u > 0xDFFF) return R(Ok(static_cast<char32_t>(u)));
    if (is_high_surrogate(u) && pos_ < units_.len() && is_low_surrogate(units_[pos_]))
      return R(Ok(combine_surrogates(u, units_[pos_++])));
    return R(Err(DecodeUtf16Error(u)));
  }

 private:
  Slice<u16> units_;
  usize pos_ = 0;
};

constexpr DecodeUtf16 decode_utf16(Slice<u16> units) {
  return DecodeUtf16(units);
}

}  // namespace vela::core::char_::decode

namespace vela::core::fmt {

// "unpaired surrogate found: " and the unit in lower-case hexadecimal.
template <>
struct Display<char_::decode::DecodeUtf16Error> {
  static Result fmt(const char_::decode::DecodeUtf16Error& e, Formatter& f);
};
// DecodeUtf16Error { code: 56832 }
template <>
struct Debug<char_::decode::DecodeUtf16Error> {
  static Result fmt(const char_::decode::DecodeUtf16Error& e, Formatter& f);
};

}  // namespace vela::core::fmt
