// StrSearcher: substring search by the two-way algorithm, linear time and constant space.
#pragma once

#include "vela/core/option/option.h"
#include "vela/core/str/pattern/search_step.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::str::pattern {

// The two-way matcher over bytes. The needle x is split at a critical position into a left
// and a right part; the right part is compared first, left to right, and a mismatch there
// shifts by the distance compared; a mismatch in the left part shifts by the period. When
// the needle is periodic (short-period case) a memory of the prefix already known to match
// avoids comparing it again, which keeps the search linear.
class TwoWaySearcher {
 public:
  // An unusable state, replaced before any search.
  TwoWaySearcher() = default;
  // Prepares the search for `needle` (at least one byte) in a haystack of `haystack_len`.
  TwoWaySearcher(const u8* needle, usize n, usize haystack_len);

  // The start of the next match at or after the forward position, which then moves past the
  // match; nothing (and the position moves to the end) when there is none.
  Option<usize> next_match(const u8* h, usize hlen, const u8* x, usize n);
  // The start of the last match that ends at or before the backward end, which then moves
  // to the start of the match; nothing (and the end moves to 0) when there is none.
  Option<usize> next_match_back(const u8* h, const u8* x, usize n);

  usize position() const { return position_; }
  usize end() const { return end_; }
  // Moves the forward position to `p` (a match found earlier, or a position before which
  // there is no match), forgetting the memory.
  void set_position(usize p) {
    position_ = p;
    if (!is_long_period()) memory_ = 0;
  }
  // Moves the backward end forward to the end of a match found earlier.
  void unwind_to(usize e, usize n) {
    end_ = e;
    if (!is_long_period()) memory_back_ = n;
  }

  bool is_long_period() const { return memory_ == LONG_PERIOD; }
  usize crit_pos() const { return crit_pos_; }
  usize crit_pos_back() const { return crit_pos_back_; }
  usize period() const { return period_; }
  u64 byteset() const { return byteset_; }

  // Marks both memories inactive: the needle has no short period.
  static constexpr usize LONG_PERIOD = ~usize{0};

 private:
  bool byteset_contains(u8 b) const { return (byteset_ >> (b & 63)) & 1; }
  template <bool Long>
  Option<usize> forward(const u8* h, usize hlen, const u8* x, usize n);
  template <bool Long>
  Option<usize> backward(const u8* h, const u8* x, usize n);

  usize crit_pos_ = 0;
  usize crit_pos_back_ = 0;
  usize period_ = 1;
  u64 byteset_ = 0;
  usize position_ = 0;
  usize end_ = 0;
  usize memory_ = 0;
  usize memory_back_ = 0;
};

// The searcher of a text pattern. Reports matches (and the stretches between them) as byte
// ranges; both the needle and the haystack are UTF-8, so every range lies on character
// boundaries. Each search resumes at the end of the previous match: matches never overlap.
class StrSearcher {
 public:
  StrSearcher(Str haystack, Str needle);

  Str haystack() const { return haystack_; }
  Str needle() const { return needle_; }

  // The next step from the front: a match, or the stretch up to the next match (or to the
  // end) as a rejection, or done.
  SearchStep next();
  Option<MatchRange> next_match();
  Option<MatchRange> next_reject();
  // The same from the back.
  SearchStep next_back();
  Option<MatchRange> next_match_back();
  Option<MatchRange> next_reject_back();

 private:
  // The start of the next match from the forward position, which moves past it: byte search
  // for a one-byte needle, the probe prefilter where it serves, the two-way search otherwise.
  Option<usize> find_forward();

  // An empty needle matches at every character boundary, the end included; the flags make
  // the steps alternate between an empty match and a one-character rejection.
  struct EmptyNeedle {
    usize position;
    usize end;
    bool is_match_fw;
    bool is_match_bw;
    bool is_finished;
  };

  Str haystack_;
  Str needle_;
  bool empty_needle_;
  // Whether the forward search uses the probe prefilter.
  bool use_probes_ = false;
  EmptyNeedle empty_{};
  TwoWaySearcher two_way_;
};

}  // namespace vela::core::str::pattern
