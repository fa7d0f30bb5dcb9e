/*
 * Draws a thread's hash keys from the kernel and prints RandomState without revealing them.
 */
#include "vela/std/hash/random.h"

#include "vela/core/fmt/builders.h"
#include "vela/std/sys/random/linux.h"

namespace vela::std::hash::random {

Keys keys_from_kernel() {
  Tuple<u64, u64> k = sys::random::linux::hashmap_random_keys();
  // The count starts at 0, so the first RandomState uses k0 itself and the second k0 + 1.
  return Keys{k._0, k._1, 0};
}

}  // namespace vela::std::hash::random

namespace vela::core::fmt {

Result Debug<::vela::std::hash::random::RandomState>::fmt(
    const ::vela::std::hash::random::RandomState&, Formatter& f) {
  return f.debug_struct("RandomState").finish_non_exhaustive();
}

}  // namespace vela::core::fmt
