// The results a searcher reports as it walks a haystack.
#pragma once

#include "vela/types.h"

namespace vela::core::str::pattern {

// A byte range [start, end) of the haystack, always on character boundaries.
struct MatchRange {
  usize start;
  usize end;
  friend constexpr bool operator==(MatchRange, MatchRange) = default;
};

// One step of a search: a match, a stretch that holds no match, or the end.
struct SearchStep {
  enum class Kind : u8 { Match, Reject, Done };
  Kind kind;
  usize start;
  usize end;

  static constexpr SearchStep match(usize a, usize b) { return {Kind::Match, a, b}; }
  static constexpr SearchStep reject(usize a, usize b) { return {Kind::Reject, a, b}; }
  static constexpr SearchStep done() { return {Kind::Done, 0, 0}; }
  constexpr bool is_match() const { return kind == Kind::Match; }
  constexpr bool is_reject() const { return kind == Kind::Reject; }
  constexpr bool is_done() const { return kind == Kind::Done; }
  constexpr MatchRange range() const { return {start, end}; }
  friend constexpr bool operator==(SearchStep, SearchStep) = default;
};

}  // namespace vela::core::str::pattern
