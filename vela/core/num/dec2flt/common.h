// Byte-level helpers of the float parser: eight-digit words and digit runs.
#pragma once

#include "vela/core/slice/word.h"
#include "vela/types.h"

namespace vela::core::num::dec2flt::common {

// The next eight bytes as a little-endian word (p must have eight readable
// bytes).
inline u64 read_u64(const u8* p) {
  return slice::word::load(p);
}
inline void write_u64(u8* p, u64 v) {
  slice::word::store(p, v);
}

// Whether all eight bytes of v are ASCII digits: adding 0x46 pushes bytes
// above '9' into the top bit, subtracting 0x30 pushes bytes below '0' there.
inline bool is_8digits(u64 v) {
  u64 a = v + slice::word::repeat(0x46);
  u64 b = v - slice::word::repeat(0x30);
  return slice::word::is_ascii(a | b);
}

// The value of eight ASCII digits, the first byte most significant, combined
// pairwise with three multiplications.
inline u64 parse_8digits(u64 v) {
  constexpr u64 MASK = 0x000000FF000000FFull;
  constexpr u64 MUL1 = 0x000F424000000064ull;  // 100 + (1000000 << 32)
  constexpr u64 MUL2 = 0x0000271000000001ull;  // 1 + (10000 << 32)
  v -= 0x3030303030303030ull;
  v = (v * 10) + (v >> 8);  // pairs of digits in every other byte
  u64 v1 = (v & MASK) * MUL1;
  u64 v2 = ((v >> 16) & MASK) * MUL2;
  return static_cast<u64>(static_cast<u32>((v1 + v2) >> 32));
}

inline bool is_digit(u8 c) {
  return static_cast<u8>(c - '0') < 10;
}

}  // namespace vela::core::num::dec2flt::common
