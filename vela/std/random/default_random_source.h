// DefaultRandomSource: the operating system's random bytes, fit for keys and secrets.
//
// Filling blocks until the kernel's random pool has been initialized (early in boot it may not
// be), then never again; the bytes come from getrandom(2), or from /dev/urandom where getrandom
// is missing or forbidden. An empty request returns at once. A source that cannot deliver
// panics with "failed to generate random data"; nothing is returned to the caller.
//
//   u8 key[32];
//   vela::random_bytes(key);
#pragma once

#include "vela/core/random/random_source.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::std::random {

struct DefaultRandomSource {
  void fill_bytes(MutSlice<u8> bytes);
};

}  // namespace vela::std::random

namespace vela::core::random {
template <>
struct RandomSource<::vela::std::random::DefaultRandomSource> {
  static void fill_bytes(::vela::std::random::DefaultRandomSource& source, MutSlice<u8> bytes);
};
}  // namespace vela::core::random

inline void vela::std::random::DefaultRandomSource::fill_bytes(MutSlice<u8> bytes) {
  core::random::RandomSource<DefaultRandomSource>::fill_bytes(*this, bytes);
}

namespace vela {
// Fills `bytes` from the operating system's random source (DefaultRandomSource).
inline void random_bytes(MutSlice<u8> bytes) {
  std::random::DefaultRandomSource source;
  source.fill_bytes(bytes);
}
}  // namespace vela
