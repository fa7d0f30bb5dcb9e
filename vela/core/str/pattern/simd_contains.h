// The 16-byte containment test for short needles.
#pragma once

#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::str::pattern {

// Needle lengths the vectorized test takes on; longer needles go to the two-way searcher.
inline constexpr usize SIMD_CONTAINS_MAX_NEEDLE = 32;

// Whether `needle` (2 bytes or more, shorter than `haystack`) occurs in `haystack`; nothing
// when the test declines because the needle's last four bytes all equal its first, which
// would make nearly every position a candidate.
[[nodiscard]] Option<bool> simd_contains(Str needle, Str haystack);

// Longest needle the forward search prefilters with the same two probes.
inline constexpr usize SIMD_FIND_MAX_NEEDLE = 256;

// The forward search of a StrSearcher for needles of 2 to SIMD_FIND_MAX_NEEDLE bytes: the
// first match in h[0, hlen), found with the two probes of simd_contains 16 positions at a
// time and verified in full.
struct SimdFind {
  enum class Kind : u8 {
    Found,     // a match starts at `position`
    NotFound,  // there is no match
    // The probes cannot help (no second probe), or candidates that fail verification cost
    // more than the scan saves; no match starts before `position`, and the two-way searcher
    // takes over from there.
    Declined,
  };
  Kind kind;
  usize position;
};
SimdFind simd_find(const u8* x, usize n, const u8* h, usize hlen);

}  // namespace vela::core::str::pattern
