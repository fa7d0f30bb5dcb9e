// SipHash as its authors describe it, written plainly for checking and measuring the library's
// hasher: the message in one piece, 8-byte little-endian blocks, the last block padded with
// zeros and topped with the length's low byte, C compression rounds per block and D
// finalization rounds. <2, 4> is the construction of the published test vectors; <1, 3> is
// the library's DefaultHasher.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vela::test {

template <int C, int D>
struct SipHashReference {
  static uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

  static void sip_round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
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

  // Eight message bytes, the first in the low byte.
  static uint64_t block_at(const unsigned char* p) {
    return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24 |
           uint64_t(p[4]) << 32 | uint64_t(p[5]) << 40 | uint64_t(p[6]) << 48 |
           uint64_t(p[7]) << 56;
  }

  static uint64_t hash(uint64_t k0, uint64_t k1, const unsigned char* m, size_t len) {
    uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
    uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
    uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
    uint64_t v3 = k1 ^ 0x7465646279746573ULL;
    const size_t whole = len - len % 8;
    for (size_t i = 0; i < whole; i += 8) {
      const uint64_t block = block_at(m + i);
      v3 ^= block;
      for (int r = 0; r < C; ++r) sip_round(v0, v1, v2, v3);
      v0 ^= block;
    }
    uint64_t last = uint64_t(len & 0xff) << 56;
    for (size_t j = 0; j < len % 8; ++j) last |= uint64_t(m[whole + j]) << (8 * j);
    v3 ^= last;
    for (int r = 0; r < C; ++r) sip_round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    for (int r = 0; r < D; ++r) sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

}  // namespace vela::test
