// The control bytes of the hash table and the 16-byte groups in which it probes them.
//
// Every bucket has one control byte: EMPTY (0xFF), DELETED (0x80, a tombstone that lookups
// probe past) or FULL, which holds the top seven bits of the element's hash (0x00 to 0x7F).
// A group is sixteen consecutive control bytes compared at once with SSE2: one compare and one
// byte-mask extraction say which buckets of the group may hold a key, which are empty, which
// are full. The vector types and the two instructions come from the compiler's vector
// extensions and builtins, so that this header, which every program using a map parses, does
// not pull in the intrinsics headers.
#pragma once

#include "vela/types.h"

namespace vela::alloc::collections::hash::group {

inline constexpr u8 EMPTY = 0xFF;
inline constexpr u8 DELETED = 0x80;
inline constexpr usize WIDTH = 16;

constexpr bool is_full(u8 ctrl) {
  return (ctrl & 0x80) == 0;
}
// The control byte of a full bucket: the hash's top seven bits.
constexpr u8 h2(u64 hash) {
  return static_cast<u8>(hash >> 57);
}

// A set of positions in a group, one bit each; iterated from the lowest.
class BitMask {
 public:
  constexpr explicit BitMask(u32 bits) : bits_(bits) {}

  constexpr bool any() const { return bits_ != 0; }
  // The lowest position; only when any().
  usize lowest() const { return static_cast<usize>(__builtin_ctz(bits_)); }
  void remove_lowest() { bits_ &= bits_ - 1; }
  // Positions below the lowest one in the set (WIDTH when empty).
  usize trailing_zeros() const {
    return bits_ == 0 ? WIDTH : static_cast<usize>(__builtin_ctz(bits_));
  }
  // Positions above the highest one in the set (WIDTH when empty).
  usize leading_zeros() const {
    return bits_ == 0 ? WIDTH : static_cast<usize>(__builtin_clz(bits_)) - (32 - WIDTH);
  }

 private:
  u32 bits_;
};

class Group {
  // Signed, so that the comparison with zero finds the bytes with the high bit set.
  typedef signed char Bytes __attribute__((vector_size(16)));
  typedef char Chars __attribute__((vector_size(16)));  // what the mask builtin takes

 public:
  static Group load(const u8* p) {
    Group g;
    __builtin_memcpy(&g.v_, p, WIDTH);
    return g;
  }
  // `p` is 16-byte aligned.
  static Group load_aligned(const u8* p) {
    Group g;
    g.v_ = *reinterpret_cast<const Bytes*>(__builtin_assume_aligned(p, WIDTH));
    return g;
  }
  void store_aligned(u8* p) const {
    *reinterpret_cast<Bytes*>(__builtin_assume_aligned(p, WIDTH)) = v_;
  }

  // The buckets whose control byte is `byte`.
  BitMask match_byte(u8 byte) const {
    Bytes splat = static_cast<signed char>(byte) - Bytes{};
    return mask_of(v_ == splat);
  }
  BitMask match_empty() const { return match_byte(EMPTY); }
  // EMPTY and DELETED are the bytes with the high bit set.
  BitMask match_empty_or_deleted() const { return mask_of(v_); }
  BitMask match_full() const { return BitMask(mask_bits(v_) ^ 0xFFFF); }

  // For rehashing in place: every FULL byte becomes DELETED, every EMPTY or DELETED byte EMPTY.
  Group convert_special_to_empty_and_full_to_deleted() const {
    Bytes special = v_ < Bytes{};
    Group g;
    g.v_ = special | static_cast<signed char>(DELETED);
    return g;
  }

 private:
  template <class V>
  static u32 mask_bits(V v) {
    return static_cast<u32>(__builtin_ia32_pmovmskb128((Chars)v));
  }
  template <class V>
  static BitMask mask_of(V v) {
    return BitMask(mask_bits(v));
  }

  Bytes v_;
};

}  // namespace vela::alloc::collections::hash::group
