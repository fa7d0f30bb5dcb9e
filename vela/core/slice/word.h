// Bytes a word at a time: eight bytes loaded into a u64 and tested in all lanes at once.
//
// Every byte scan in the library (search, counting, validation, escaping, case conversion,
// digit parsing) uses these instead of its own copy. The lane tests work because a carry or
// borrow between lanes can only start in a lane that is itself flagged: a test that asks
// "is any lane flagged" is exact, and the lowest flagged lane is the first byte that matches.
#pragma once

#include "vela/types.h"

namespace vela::core::slice::word {

// 0x01 and 0x80 in every byte lane.
inline constexpr u64 LO = 0x0101010101010101ull;
inline constexpr u64 HI = 0x8080808080808080ull;

// The eight bytes at p (any alignment) as a little-endian word, and back.
inline u64 load(const u8* p) {
  u64 w;
  __builtin_memcpy(&w, p, sizeof w);
  return w;
}
inline void store(u8* p, u64 w) {
  __builtin_memcpy(p, &w, sizeof w);
}

// `b` in every byte lane.
constexpr u64 repeat(u8 b) {
  return LO * b;
}

// Bit 7 set in the lanes of `w` that hold zero (exact for the lowest such lane; a lane above a
// zero lane may be flagged too). Non-zero exactly when some byte is zero.
constexpr u64 zero_bytes(u64 w) {
  return (w - LO) & ~w & HI;
}
constexpr bool has_zero_byte(u64 w) {
  return zero_bytes(w) != 0;
}
// The same for the lanes that hold `b`.
constexpr u64 bytes_equal(u64 w, u8 b) {
  return zero_bytes(w ^ repeat(b));
}
// The lanes below `n` (n at most 0x80).
constexpr u64 bytes_below(u64 w, u8 n) {
  return (w - repeat(n)) & ~w & HI;
}
// The lanes of 0x7F and above.
constexpr u64 bytes_del_or_high(u64 w) {
  return (w | (w + LO)) & HI;
}
// Whether every byte is ASCII (below 0x80).
constexpr bool is_ascii(u64 w) {
  return (w & HI) == 0;
}
// Bit 7 set where a byte of `w`, which must be all ASCII, lies in [lo, hi]: adding 0x80 - lo
// sets bit 7 of the bytes >= lo, adding 0x80 - (hi + 1) of the bytes > hi, and an ASCII byte
// plus less than 0x80 cannot carry into its neighbour.
constexpr u64 ascii_bytes_in_range(u64 w, u8 lo, u8 hi) {
  u64 at_least_lo = w + repeat(static_cast<u8>(0x80 - lo));
  u64 above_hi = w + repeat(static_cast<u8>(0x80 - (hi + 1)));
  return at_least_lo & ~above_hi & HI;
}

// The sum of the eight byte lanes (each lane's count, for an accumulator of per-lane counts).
constexpr usize sum_bytes(u64 w) {
  constexpr u64 PAIRS = 0x00FF00FF00FF00FFull;
  u64 pairs = (w & PAIRS) + ((w >> 8) & PAIRS);
  return static_cast<usize>((pairs * 0x0001000100010001ull) >> 48);
}

// Bytes from p to the next 8-byte aligned address (0 when p is aligned).
inline usize bytes_to_alignment(const void* p) {
  return (8 - (reinterpret_cast<usize>(p) & 7)) & 7;
}
inline bool is_aligned(const void* p) {
  return (reinterpret_cast<usize>(p) & 7) == 0;
}

}  // namespace vela::core::slice::word
