// The text operations of Str that need no heap, as members: each forwards to the module
// function that implements it. Those that build a String are in vela/alloc/str/methods.h.
#pragma once

#include "vela/core/str/count.h"
#include "vela/core/str/escape.h"
#include "vela/core/str/from_str_impls.h"
#include "vela/core/str/search.h"
#include "vela/core/str/split.h"
#include "vela/core/str/str.h"

namespace vela {

// Inside a member, the unqualified name would find the member itself, so the call spells out
// core::str. The auto return type is deduced from the body, so callers must see this definition
// before they use it.
template <class P>
auto Str::find(const P& pat) const {
  // Positions are byte offsets: "wide" in "  Hello, wide world  " is found at 9.
  return core::str::find(*this, pat);
}
template <class P>
auto Str::rfind(const P& pat) const {
  return core::str::rfind(*this, pat);
}
template <class P>
bool Str::contains(const P& pat) const {
  return core::str::contains(*this, pat);
}
template <class P>
bool Str::starts_with(const P& pat) const {
  return core::str::starts_with(*this, pat);
}
template <class P>
bool Str::ends_with(const P& pat) const {
  return core::str::ends_with(*this, pat);
}
// Adjacent separators produce an empty part: "a,b,,c" split at the comma gives "a", "b", "" and
// "c".
template <class P>
auto Str::split(const P& pat) const {
  return core::str::split(*this, pat);
}
template <class P>
auto Str::rsplit(const P& pat) const {
  return core::str::rsplit(*this, pat);
}
template <class P>
auto Str::splitn(usize count, const P& pat) const {
  return core::str::splitn(*this, count, pat);
}
template <class P>
auto Str::rsplitn(usize count, const P& pat) const {
  return core::str::rsplitn(*this, count, pat);
}
template <class P>
auto Str::split_terminator(const P& pat) const {
  return core::str::split_terminator(*this, pat);
}
template <class P>
auto Str::matches(const P& pat) const {
  return core::str::matches(*this, pat);
}
template <class P>
auto Str::match_indices(const P& pat) const {
  return core::str::match_indices(*this, pat);
}
template <class P>
Str Str::trim_matches(const P& pat) const {
  return core::str::trim_matches(*this, pat);
}
// Trims the front only, so spaces at the end of the text stay.
template <class P>
Str Str::trim_start_matches(const P& pat) const {
  return core::str::trim_start_matches(*this, pat);
}
template <class P>
Str Str::trim_end_matches(const P& pat) const {
  return core::str::trim_end_matches(*this, pat);
}
// T cannot be deduced from an argument, so callers name it, as in parse<int>(). Bad text comes
// back as T's parse error in the result.
template <class T>
auto Str::parse() const {
  return vela::parse<T>(*this);
}
// The returned iterator does its work lazily, escaping one character at a time as it is advanced
// or displayed.
inline auto Str::escape_debug() const {
  return core::str::escape_debug(*this);
}
inline auto Str::escape_default() const {
  return core::str::escape_default(*this);
}
inline auto Str::escape_unicode() const {
  return core::str::escape_unicode(*this);
}
// Counts characters rather than bytes: "naïve" gives 5, though its UTF-8 form takes 6 bytes.
inline usize Str::chars_count() const {
  return core::str::count::count_chars(*this);
}

}  // namespace vela
