// SipHasher13: the keyed SipHash construction with one compression round per 8-byte message
// block and three finalization rounds.
//
// The state is the two keys, the four state words, the total length of the message so far and
// a tail of up to seven bytes not yet formed into a block, with their count. Bytes arrive in
// any pieces; the result depends only on the whole message. Everything is inline: a map hashes
// a key for every operation, and the short integer writes fold into a block or two; the
// rounds, the integer writes and finish are forced inline, since a call would spill the four
// state words to memory on every hash.
#pragma once

#include "vela/core/hash/hash.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::hash::sip {

#define VELA_SIP_INLINE [[gnu::always_inline]] inline

class SipHasher13 : public HasherDefaults<SipHasher13> {
 public:
  // Keys 0 and 0.
  constexpr SipHasher13() : SipHasher13(0, 0) {}
  static constexpr SipHasher13 new_with_keys(u64 k0, u64 k1) { return SipHasher13(k0, k1); }

  void write(Slice<u8> msg) {
    const u8* p = msg.data();
    usize n = msg.len();
    length_ += n;
    usize needed = 0;
    if (ntail_ != 0) {
      needed = 8 - ntail_;
      usize take = n < needed ? n : needed;
      tail_ |= load_le(p, take) << (8 * ntail_);
      if (n < needed) {
        ntail_ += n;
        return;
      }
      compress(tail_);
      ntail_ = 0;
    }
    usize len = n - needed;
    usize left = len & 7;
    usize i = needed;
    for (usize end = needed + (len - left); i < end; i += 8) compress(load_u64(p + i));
    tail_ = load_le(p + i, left);
    ntail_ = left;
  }

  VELA_SIP_INLINE void write_u8(u8 v) { short_write(v, 1); }
  VELA_SIP_INLINE void write_u16(u16 v) { short_write(v, 2); }
  VELA_SIP_INLINE void write_u32(u32 v) { short_write(v, 4); }
  VELA_SIP_INLINE void write_u64(u64 v) { short_write(v, 8); }
  VELA_SIP_INLINE void write_usize(usize v) { short_write(v, 8); }
  VELA_SIP_INLINE void write_u128(u128 v) {
    short_write(static_cast<u64>(v), 8);
    short_write(static_cast<u64>(v >> 64), 8);
  }
  VELA_SIP_INLINE void write_length_prefix(usize len) { write_usize(len); }
  void write_str(Str s) {
    write(s.as_bytes());
    write_u8(0xFF);
  }

  // Back to the state of a fresh hasher with the same keys.
  void reset() { *this = SipHasher13(k0_, k1_); }

  VELA_SIP_INLINE u64 finish() const {
    u64 v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    const u64 b = (static_cast<u64>(length_) & 0xFF) << 56 | tail_;
    v3 ^= b;
    round(v0, v1, v2, v3);
    v0 ^= b;
    v2 ^= 0xFF;
    round(v0, v1, v2, v3);
    round(v0, v1, v2, v3);
    round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
  }

 private:
  constexpr SipHasher13(u64 k0, u64 k1)
      : k0_(k0),
        k1_(k1),
        v0_(k0 ^ 0x736f6d6570736575),
        v1_(k1 ^ 0x646f72616e646f6d),
        v2_(k0 ^ 0x6c7967656e657261),
        v3_(k1 ^ 0x7465646279746573) {}

  static constexpr u64 rotl(u64 x, int b) { return x << b | x >> (64 - b); }
  VELA_SIP_INLINE static void round(u64& v0, u64& v1, u64& v2, u64& v3) {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  // One message block through the single compression round.
  VELA_SIP_INLINE void compress(u64 m) {
    v3_ ^= m;
    round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
  }

  static u64 load_u64(const u8* p) {
    u64 v;
    __builtin_memcpy(&v, p, 8);
    return v;
  }
  // The first `n` (< 8) bytes at `p` as a little-endian number, in at most three loads.
  static u64 load_le(const u8* p, usize n) {
    u64 out = 0;
    usize i = 0;
    if (i + 3 < n) {
      u32 w;
      __builtin_memcpy(&w, p, 4);
      out = w;
      i += 4;
    }
    if (i + 1 < n) {
      u16 w;
      __builtin_memcpy(&w, p + i, 2);
      out |= static_cast<u64>(w) << (8 * i);
      i += 2;
    }
    if (i < n) out |= static_cast<u64>(p[i]) << (8 * i);
    return out;
  }

  // An integer of `size` (1 to 8) bytes: into the tail, and through a block once eight bytes
  // are there.
  VELA_SIP_INLINE void short_write(u64 x, usize size) {
    length_ += size;
    const usize needed = 8 - ntail_;
    tail_ |= x << (8 * ntail_);
    if (size < needed) {
      ntail_ += size;
      return;
    }
    compress(tail_);
    ntail_ = size - needed;
    tail_ = needed < 8 ? x >> (8 * needed) : 0;
  }

  u64 k0_;
  u64 k1_;
  u64 v0_;
  u64 v1_;
  u64 v2_;
  u64 v3_;
  usize length_ = 0;
  u64 tail_ = 0;  // the pending bytes, first in the low byte
  usize ntail_ = 0;
};

#undef VELA_SIP_INLINE

}  // namespace vela::core::hash::sip

namespace vela::core::hash {
using sip::SipHasher13;
}
