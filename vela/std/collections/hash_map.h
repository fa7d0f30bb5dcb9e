// std's HashMap: the map of vela/alloc/collections/hash/map.h, keyed by RandomState unless
// another builder is named.
#pragma once

#include "vela/alloc/collections/hash/map.h"
#include "vela/std/hash/random.h"

namespace vela::std::collections::hash_map {
template <class K, class V, class S = hash::random::RandomState>
using HashMap = ::vela::alloc::collections::hash_map::HashMap<K, V, S>;
using hash::random::DefaultHasher;
using hash::random::RandomState;
using ::vela::alloc::collections::hash_map::Entry;
using ::vela::alloc::collections::hash_map::OccupiedEntry;
using ::vela::alloc::collections::hash_map::VacantEntry;
}  // namespace vela::std::collections::hash_map

namespace vela::std::collections {
using hash_map::HashMap;
}

namespace vela {
template <class K, class V, class S = std::hash::random::RandomState>
using HashMap = ::vela::alloc::collections::hash_map::HashMap<K, V, S>;
}
