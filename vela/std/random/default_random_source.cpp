/*
 * Forwards fill requests to the Linux random routine; the source object holds no state and is
 * ignored.
 */
#include "vela/std/random/default_random_source.h"

#include "vela/std/sys/random/linux.h"

namespace vela::core::random {

void RandomSource<::vela::std::random::DefaultRandomSource>::fill_bytes(
    ::vela::std::random::DefaultRandomSource&, MutSlice<u8> bytes) {
  ::vela::std::sys::random::linux::fill_bytes(bytes, false);
}

}  // namespace vela::core::random
