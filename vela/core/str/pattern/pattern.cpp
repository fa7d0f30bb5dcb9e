// Containment tests of the text and character patterns.

#include "vela/core/str/pattern/pattern.h"

#include "vela/core/slice/memchr.h"
#include "vela/core/str/pattern/simd_contains.h"

namespace vela::core::str::pattern {

bool Pattern<Str>::is_contained_in(Str needle, Str haystack) {
  const usize n = needle.len();
  // Answering the empty needle here also keeps byte(0) below in range.
  if (n == 0) return true;
  if (n > haystack.len()) return false;
  // Equal lengths leave only one possible position, so one comparison settles it.
  if (n == haystack.len()) return needle == haystack;
  if (n == 1) return slice::memchr::memchr(needle.byte(0), haystack.as_bytes()).is_some();
  if (n <= SIMD_CONTAINS_MAX_NEEDLE) {
    Option<bool> quick = simd_contains(needle, haystack);
    // An empty result means the quick test reached no answer, and the full searcher decides.
    if (quick.is_some()) return *quick;
  }
  return StrSearcher(haystack, needle).next_match().is_some();
}

bool Pattern<char32_t>::is_contained_in(char32_t c, Str haystack) {
  // In UTF-8, bytes below 0x80 occur only as ASCII characters, so a byte hit cannot fall inside a
  // longer encoding.
  if (static_cast<u32>(c) < 0x80)
    return slice::memchr::memchr(static_cast<u8>(c), haystack.as_bytes()).is_some();
  return CharSearcher(haystack, c).next_match().is_some();
}

}  // namespace vela::core::str::pattern
