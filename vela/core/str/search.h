// Searching a text for a pattern: a text, a character or a character predicate.
//
//   find(s, "ab"), rfind(s, U'é'), contains(s, [](char32_t c) { return c == ' '; })
#pragma once

#include "vela/core/option/option.h"
#include "vela/core/str/pattern/pattern.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::str {

// The byte index of the first match.
template <class P>
[[nodiscard]] Option<usize> find(Str haystack, const P& pat) {
  auto m = pattern::into_searcher(pat, haystack).next_match();
  if (m.is_none()) return None;
  return m->start;
}

// The byte index of the last match.
template <class P>
[[nodiscard]] Option<usize> rfind(Str haystack, const P& pat) {
  auto m = pattern::into_searcher(pat, haystack).next_match_back();
  if (m.is_none()) return None;
  return m->start;
}

template <class P>
[[nodiscard]] bool contains(Str haystack, const P& pat) {
  return pattern::Pattern<pattern::pattern_t<P>>::is_contained_in(pattern::to_pattern(pat),
                                                                  haystack);
}

template <class P>
bool starts_with(Str haystack, const P& pat) {
  return pattern::Pattern<pattern::pattern_t<P>>::is_prefix_of(pattern::to_pattern(pat), haystack);
}

template <class P>
bool ends_with(Str haystack, const P& pat) {
  return pattern::Pattern<pattern::pattern_t<P>>::is_suffix_of(pattern::to_pattern(pat), haystack);
}

// The text without the matches of `pat` that follow each other from its start.
template <class P>
Str trim_start_matches(Str haystack, const P& pat) {
  auto searcher = pattern::into_searcher(pat, haystack);
  auto gap = searcher.next_reject();
  return haystack.unchecked_from(gap.is_some() ? gap->start : haystack.len());
}

// The text without the matches of `pat` that precede each other up to its end.
template <class P>
Str trim_end_matches(Str haystack, const P& pat) {
  auto searcher = pattern::into_searcher(pat, haystack);
  auto gap = searcher.next_reject_back();
  return haystack.unchecked_to(gap.is_some() ? gap->end : 0);
}

// Both trims. The end is trimmed on what the start trim left, so matches of a text pattern
// that overlap in the middle (aa in aaa) cannot cross.
template <class P>
Str trim_matches(Str haystack, const P& pat) {
  return trim_end_matches(trim_start_matches(haystack, pat), pat);
}

}  // namespace vela::core::str
