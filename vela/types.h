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

// The 16-bit binary float: its bits, with exact conversions to and from float (round to
// nearest, ties to even). It is the same class under every compiler, so every signature that
// names it has one layout and one mangled name, and a program built by one compiler links
// against a library built by another. Where the compiler has _Float16 the conversions use it;
// elsewhere they call the library's own.
class f16 {
 public:
  f16() = default;
  f16(float f) : bits_(bits_from_float(f)) {}
  operator float() const { return float_from_bits(bits_); }

  static constexpr f16 from_bits(u16 bits) {
    f16 h;
    h.bits_ = bits;
    return h;
  }
  constexpr u16 to_bits() const { return bits_; }

  // The conversions in software, for compilers without _Float16.
  static u16 bits_from_float_soft(float f);
  static float float_from_bits_soft(u16 bits);

 private:
  static u16 bits_from_float(float f) {
#if defined(__FLT16_MAX__)
    return __builtin_bit_cast(u16, static_cast<_Float16>(f));
#else
    return bits_from_float_soft(f);
#endif
  }
  static float float_from_bits(u16 bits) {
#if defined(__FLT16_MAX__)
    return static_cast<float>(__builtin_bit_cast(_Float16, bits));
#else
    return float_from_bits_soft(bits);
#endif
  }

  u16 bits_ = 0;
};
static_assert(sizeof(f16) == 2 && alignof(f16) == 2);

// The empty value: the success value of operations that produce nothing.
struct Unit {
  friend constexpr bool operator==(Unit, Unit) { return true; }
};

}  // namespace vela
