// Hashers for testing the hash table where it is weakest: ones that send every key to a few
// hash values (long probe sequences, equal tags everywhere), one that packs sixteen keys into
// the start of each group (whole groups full, probing past them), and a well-mixing one.
//
// Each feeds integers and bytes into one 64-bit number (a single u64 key feeds itself) and
// finishes through its kind.
#pragma once

#include "vela/core/hash/hash.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::test {

enum class HashKind {
  Few,        // five hash values in all
  Clustered,  // keys 16k..16k+15 share a start bucket, with distinct tags
  Mixed,      // a good spread
};

template <HashKind Kind>
struct TestHasher : core::hash::HasherDefaults<TestHasher<Kind>> {
  u64 x = 0;
  void write(Slice<u8> s) {
    for (u8 b : s) x = (x ^ b) * 0x100000001b3ULL + 1;
  }
  void write_u64(u64 v) { x = x * 1000003 + v; }
  void write_usize(usize v) { write_u64(v); }
  u64 finish() const {
    switch (Kind) {
      case HashKind::Few:
        return (x % 5) * 0x9E3779B97F4A7C15ULL;
      case HashKind::Clustered:
        return (x / 16 * 16) | (x % 128) << 57;
      case HashKind::Mixed: {
        u64 z = x + 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
      }
    }
    return 0;
  }
};

template <HashKind Kind>
using TestBuild = core::hash::BuildHasherDefault<TestHasher<Kind>>;

}  // namespace vela::test
