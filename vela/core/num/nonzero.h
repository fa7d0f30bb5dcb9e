// NonZero<T>: an integer that is known not to be zero.
#pragma once

#include "vela/core/option/option.h"
#include "vela/types.h"

namespace vela::core::num {

template <class T>
class NonZero {
 public:
  // The value as a NonZero, or nothing for 0.
  [[nodiscard]] static constexpr Option<NonZero> make(T v) {
    if (v == 0) return None;
    return Option<NonZero>(NonZero(v));
  }
  // The caller guarantees v != 0.
  static constexpr NonZero new_unchecked(T v) { return NonZero(v); }

  constexpr T get() const { return value_; }

  friend constexpr bool operator==(NonZero a, NonZero b) { return a.value_ == b.value_; }

 private:
  explicit constexpr NonZero(T v) : value_(v) {}
  T value_;
};

}  // namespace vela::core::num
