// Pattern: what a text can be searched for. A text (Str, a C text, or anything that converts
// to Str), a character (char32_t, or an ASCII char), or a predicate on characters (any
// callable taking char32_t and returning bool). Each kind names its searcher and answers the
// three quick questions (contained, prefix, suffix) without one where it can.
#pragma once

#include <type_traits>

#include "vela/core/mem/move.h"
#include "vela/core/str/pattern/char_searcher.h"
#include "vela/core/str/pattern/search_step.h"
#include "vela/core/str/pattern/str_searcher.h"
#include "vela/core/str/str.h"
#include "vela/core/str/validations.h"
#include "vela/types.h"

namespace vela::core::str::pattern {

template <class P>
struct Pattern;

template <class F>
concept CharPredicate = !::std::is_convertible_v<const F&, Str> && !::std::is_arithmetic_v<F> &&
                        ::std::is_invocable_r_v<bool, F&, char32_t>;

template <>
struct Pattern<Str> {
  using Searcher = StrSearcher;
  static StrSearcher into_searcher(Str needle, Str haystack) {
    return StrSearcher(haystack, needle);
  }
  // The 16-byte test for short needles, the two-way searcher otherwise.
  static bool is_contained_in(Str needle, Str haystack);
  static bool is_prefix_of(Str needle, Str haystack) {
    return needle.len() <= haystack.len() && haystack.unchecked_to(needle.len()) == needle;
  }
  static bool is_suffix_of(Str needle, Str haystack) {
    return needle.len() <= haystack.len() &&
           haystack.unchecked_from(haystack.len() - needle.len()) == needle;
  }
};

template <>
struct Pattern<char32_t> {
  using Searcher = CharSearcher;
  static CharSearcher into_searcher(char32_t c, Str haystack) { return CharSearcher(haystack, c); }
  static bool is_contained_in(char32_t c, Str haystack);
  static bool is_prefix_of(char32_t c, Str haystack) {
    if (haystack.is_empty()) return false;
    usize len;
    return validations::decode_utf8(haystack.bytes(), &len) == c;
  }
  static bool is_suffix_of(char32_t c, Str haystack) {
    if (haystack.is_empty()) return false;
    usize len;
    return validations::decode_utf8_before(haystack.bytes(), haystack.bytes() + haystack.len(),
                                           &len) == c;
  }
};

template <CharPredicate F>
struct Pattern<F> {
  using Searcher = CharPredicateSearcher<F>;
  static Searcher into_searcher(F pred, Str haystack) {
    return Searcher(haystack, ::std::move(pred));
  }
  static bool is_contained_in(F pred, Str haystack) {
    return into_searcher(::std::move(pred), haystack).next_match().is_some();
  }
  static bool is_prefix_of(F pred, Str haystack) {
    if (haystack.is_empty()) return false;
    usize len;
    return pred(validations::decode_utf8(haystack.bytes(), &len));
  }
  static bool is_suffix_of(F pred, Str haystack) {
    if (haystack.is_empty()) return false;
    usize len;
    return pred(
        validations::decode_utf8_before(haystack.bytes(), haystack.bytes() + haystack.len(), &len));
  }
};

// Turns what a caller passes into one of the three pattern kinds.
template <class P>
constexpr auto to_pattern(const P& p) {
  if constexpr (::std::is_same_v<P, char32_t>)
    return p;
  else if constexpr (::std::is_same_v<P, char>)
    return static_cast<char32_t>(static_cast<u8>(p));
  else if constexpr (::std::is_convertible_v<const P&, Str>)
    return static_cast<Str>(p);
  else
    return p;
}

template <class P>
using pattern_t = decltype(to_pattern(::std::declval<const P&>()));

template <class P>
using searcher_t = typename Pattern<pattern_t<P>>::Searcher;

template <class P>
searcher_t<P> into_searcher(const P& p, Str haystack) {
  return Pattern<pattern_t<P>>::into_searcher(to_pattern(p), haystack);
}

// Searchers whose front and back walks share one set of bounds, so that a double-ended
// iteration (splitting from both ends) never reports a range twice.
template <class S>
inline constexpr bool is_double_ended_searcher = false;
template <>
inline constexpr bool is_double_ended_searcher<CharSearcher> = true;
template <class F>
inline constexpr bool is_double_ended_searcher<CharPredicateSearcher<F>> = true;

}  // namespace vela::core::str::pattern
