// Array<T, N>: a fixed number of values held inline.
//
// C++ functions cannot take or return a built-in array by value, so values whose parts are a
// fixed-size array (the octets of an address, its 16-bit segments) hand them out in this
// aggregate. It converts to a borrowed Slice for code that takes any length.
#pragma once

#include "vela/slice.h"
#include "vela/types.h"

namespace vela {

template <class T, usize N>
struct Array {
  static_assert(N > 0, "an Array holds at least one value");

  T items[N];

  constexpr usize len() const { return N; }
  constexpr T* data() { return items; }
  constexpr const T* data() const { return items; }
  constexpr T* begin() { return items; }
  constexpr T* end() { return items + N; }
  constexpr const T* begin() const { return items; }
  constexpr const T* end() const { return items + N; }
  constexpr T& operator[](usize i) { return items[i]; }
  constexpr const T& operator[](usize i) const { return items[i]; }
  constexpr Slice<T> as_slice() const { return Slice<T>(items, N); }

  friend constexpr bool operator==(const Array&, const Array&) = default;
};

}  // namespace vela
