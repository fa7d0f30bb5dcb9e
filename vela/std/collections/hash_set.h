// std's HashSet: the set of vela/alloc/collections/hash/set.h, keyed by RandomState unless
// another builder is named.
#pragma once

#include "vela/alloc/collections/hash/set.h"
#include "vela/std/hash/random.h"

namespace vela::std::collections::hash_set {
template <class K, class S = hash::random::RandomState>
using HashSet = ::vela::alloc::collections::hash_set::HashSet<K, S>;
}  // namespace vela::std::collections::hash_set

namespace vela::std::collections {
using hash_set::HashSet;
}

namespace vela {
template <class K, class S = std::hash::random::RandomState>
using HashSet = ::vela::alloc::collections::hash_set::HashSet<K, S>;
}
