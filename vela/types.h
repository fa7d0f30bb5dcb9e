// Short names for the primitive types every part of the library speaks in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vela {

using u8 = ::std::uint8_t;
using u16 = ::std::uint16_t;
using u32 = ::std::uint32_t;
using u64 = ::std::uint64_t;
using u128 = unsigned __int128;
using i8 = ::std::int8_t;
using i16 = ::std::int16_t;
using i32 = ::std::int32_t;
using i64 = ::std::int64_t;
using i128 = __int128;
using usize = ::std::size_t;
using isize = ::std::ptrdiff_t;
using f32 = float;
using f64 = double;

#if defined(__FLT16_MAX__)
// The 16-bit binary float, with the compiler's own arithmetic.
using f16 = _Float16;
#else
// Compilers without _Float16 on this target get a storage type with the same bits and exact
// conversions to and from float, which is all the library needs of it.
class f16 {
 public:
  f16() = default;
  static constexpr f16 from_bits(u16 bits) {
    f16 h;
    h.bits_ = bits;
    return h;
  }
  constexpr u16 to_bits() const { return bits_; }
  f16(float f);
  operator float() const;

 private:
  u16 bits_ = 0;
};
#endif

// The empty value: the success value of operations that produce nothing.
struct Unit {
  friend constexpr bool operator==(Unit, Unit) { return true; }
};

}  // namespace vela
