// The two-way substring searcher.

#include "vela/core/str/pattern/str_searcher.h"

#include <cstring>

#include "vela/core/slice/memchr.h"
#include "vela/core/str/pattern/simd_contains.h"
#include "vela/core/str/validations.h"

namespace vela::core::str::pattern {

namespace {

struct Suffix {
  usize left;
  usize period;
};

// The start of the maximal suffix of x (and that suffix's period) under the byte ordering
// `<` or, with Greater, `>`. "a is smaller than b" means a < b, or a > b under Greater.
template <bool Greater>
Suffix maximal_suffix(const u8* x, usize n) {
  usize left = 0, right = 1, offset = 0, period = 1;
  while (right + offset < n) {
    u8 a = x[right + offset];
    u8 b = x[left + offset];
    if (Greater ? a > b : a < b) {
      // The suffix at `right` loses; the period grows to cover everything up to here.
      right += offset + 1;
      offset = 0;
      period = right - left;
    } else if (a == b) {
      if (offset + 1 == period) {
        right += offset + 1;
        offset = 0;
      } else {
        ++offset;
      }
    } else {
      // A new, larger suffix starts at `right`.
      left = right;
      right += 1;
      offset = 0;
      period = 1;
    }
  }
  return {left, period};
}

// The same scan over the reversed needle; it stops as soon as its period reaches the known
// period of the whole needle. Returns the suffix start counted from the end.
template <bool Greater>
usize reverse_maximal_suffix(const u8* x, usize n, usize known_period) {
  usize left = 0, right = 1, offset = 0, period = 1;
  while (right + offset < n) {
    u8 a = x[n - (1 + right + offset)];
    u8 b = x[n - (1 + left + offset)];
    if (Greater ? a > b : a < b) {
      right += offset + 1;
      offset = 0;
      period = right - left;
    } else if (a == b) {
      if (offset + 1 == period) {
        right += offset + 1;
        offset = 0;
      } else {
        ++offset;
      }
    } else {
      left = right;
      right += 1;
      offset = 0;
      period = 1;
    }
    if (period == known_period) break;
  }
  return left;
}

u64 byteset_of(const u8* x, usize n) {
  u64 set = 0;
  for (usize i = 0; i < n; ++i) set |= u64{1} << (x[i] & 63);
  return set;
}

constexpr usize max(usize a, usize b) {
  return a > b ? a : b;
}
constexpr usize min(usize a, usize b) {
  return a < b ? a : b;
}

}  // namespace

TwoWaySearcher::TwoWaySearcher(const u8* x, usize n, usize haystack_len) {
  Suffix lt = maximal_suffix<false>(x, n);
  Suffix gt = maximal_suffix<true>(x, n);
  Suffix crit = lt.left > gt.left ? lt : gt;
  crit_pos_ = crit.left;
  position_ = 0;
  end_ = haystack_len;
  if (::std::memcmp(x, x + crit.period, crit.left) == 0) {
    // The left part repeats at distance `period`: the period of the needle is exact.
    crit_pos_back_ = n - max(reverse_maximal_suffix<false>(x, n, crit.period),
                             reverse_maximal_suffix<true>(x, n, crit.period));
    period_ = crit.period;
    byteset_ = byteset_of(x, crit.period);
    memory_ = 0;
    memory_back_ = n;
  } else {
    // No short period: shift by a lower bound of the period and keep no memory.
    crit_pos_back_ = crit.left;
    period_ = max(crit.left, n - crit.left) + 1;
    byteset_ = byteset_of(x, n);
    memory_ = LONG_PERIOD;
    memory_back_ = LONG_PERIOD;
  }
}

template <bool Long>
Option<usize> TwoWaySearcher::forward(const u8* h, usize hlen, const u8* x, usize n) {
  const usize last = n - 1;
  usize p = position_;
  usize memory = memory_;
  for (;;) {
    if (p > hlen || hlen - p <= last) {
      position_ = hlen;
      return None;
    }
    // A last window byte that cannot occur in the needle rules out every window holding it.
    if (!byteset_contains(h[p + last])) {
      p += n;
      if (!Long) memory = 0;
      continue;
    }
    usize i = Long ? crit_pos_ : max(crit_pos_, memory);
    while (i < n && x[i] == h[p + i]) ++i;
    if (i < n) {
      p += i - crit_pos_ + 1;
      if (!Long) memory = 0;
      continue;
    }
    const usize stop = Long ? 0 : memory;
    usize j = crit_pos_;
    while (j > stop && x[j - 1] == h[p + j - 1]) --j;
    if (j > stop) {
      p += period_;
      // The first n - period bytes of the new window are known to match.
      if (!Long) memory = n - period_;
      continue;
    }
    position_ = p + n;
    if (!Long) memory_ = 0;
    return p;
  }
}

template <bool Long>
Option<usize> TwoWaySearcher::backward(const u8* h, const u8* x, usize n) {
  usize e = end_;
  usize memory = memory_back_;
  for (;;) {
    if (e < n) {
      end_ = 0;
      return None;
    }
    const usize front = e - n;
    if (!byteset_contains(h[front])) {
      e -= n;
      if (!Long) memory = n;
      continue;
    }
    // The left part, right to left from the backward critical position.
    const usize crit = Long ? crit_pos_back_ : min(crit_pos_back_, memory);
    usize i = crit;
    while (i > 0 && x[i - 1] == h[front + i - 1]) --i;
    if (i > 0) {
      e -= crit_pos_back_ - (i - 1);
      if (!Long) memory = n;
      continue;
    }
    // The right part, up to where the memory says the window is known to match.
    const usize needle_end = Long ? n : memory;
    usize j = crit_pos_back_;
    while (j < needle_end && x[j] == h[front + j]) ++j;
    if (j < needle_end) {
      e -= period_;
      if (!Long) memory = period_;
      continue;
    }
    end_ = front;
    if (!Long) memory_back_ = n;
    return front;
  }
}

Option<usize> TwoWaySearcher::next_match(const u8* h, usize hlen, const u8* x, usize n) {
  return is_long_period() ? forward<true>(h, hlen, x, n) : forward<false>(h, hlen, x, n);
}

Option<usize> TwoWaySearcher::next_match_back(const u8* h, const u8* x, usize n) {
  return is_long_period() ? backward<true>(h, x, n) : backward<false>(h, x, n);
}

StrSearcher::StrSearcher(Str haystack, Str needle)
    : haystack_(haystack), needle_(needle), empty_needle_(needle.is_empty()) {
  if (empty_needle_) {
    empty_ = EmptyNeedle{0, haystack.len(), true, true, false};
    return;
  }
  two_way_ = TwoWaySearcher(needle.bytes(), needle.len(), haystack.len());
  use_probes_ = needle.len() >= 2 && needle.len() <= SIMD_FIND_MAX_NEEDLE;
}

Option<usize> StrSearcher::find_forward() {
  const u8* h = haystack_.bytes();
  const u8* x = needle_.bytes();
  const usize hlen = haystack_.len();
  const usize n = needle_.len();
  const usize p = two_way_.position();
  if (p >= hlen) return None;
  if (n == 1) {
    Option<usize> hit = slice::memchr::memchr(x[0], Slice<u8>(h + p, hlen - p));
    if (hit.is_none()) {
      two_way_.set_position(hlen);
      return None;
    }
    two_way_.set_position(p + *hit + 1);
    return p + *hit;
  }
  if (use_probes_) {
    SimdFind r = simd_find(x, n, h + p, hlen - p);
    switch (r.kind) {
      case SimdFind::Kind::Found:
        two_way_.set_position(p + r.position + n);
        return p + r.position;
      case SimdFind::Kind::NotFound:
        two_way_.set_position(hlen);
        return None;
      case SimdFind::Kind::Declined:
        // Without a second probe the prefilter never helps this needle.
        if (r.position == 0) use_probes_ = false;
        two_way_.set_position(p + r.position);
        break;
    }
  }
  return two_way_.next_match(h, hlen, x, n);
}

SearchStep StrSearcher::next() {
  if (empty_needle_) {
    if (empty_.is_finished) return SearchStep::done();
    const bool is_match = empty_.is_match_fw;
    empty_.is_match_fw = !empty_.is_match_fw;
    const usize pos = empty_.position;
    if (is_match) return SearchStep::match(pos, pos);
    if (pos >= empty_.end) {
      empty_.is_finished = true;
      return SearchStep::done();
    }
    usize len;
    validations::decode_utf8(haystack_.bytes() + pos, &len);
    empty_.position += len;
    return SearchStep::reject(pos, empty_.position);
  }
  const usize hlen = haystack_.len();
  const usize p = two_way_.position();
  if (p >= hlen) return SearchStep::done();
  Option<usize> m = find_forward();
  if (m.is_none()) return SearchStep::reject(p, hlen);
  if (*m > p) {
    // Report the gap first; the match is found again, at once, by the next step.
    two_way_.set_position(*m);
    return SearchStep::reject(p, *m);
  }
  return SearchStep::match(*m, *m + needle_.len());
}

Option<MatchRange> StrSearcher::next_match() {
  if (empty_needle_) {
    for (;;) {
      SearchStep s = next();
      if (s.is_match()) return s.range();
      if (s.is_done()) return None;
    }
  }
  Option<usize> m = find_forward();
  if (m.is_none()) return None;
  return MatchRange{*m, *m + needle_.len()};
}

Option<MatchRange> StrSearcher::next_reject() {
  for (;;) {
    SearchStep s = next();
    if (s.is_reject()) return s.range();
    if (s.is_done()) return None;
  }
}

SearchStep StrSearcher::next_back() {
  if (empty_needle_) {
    if (empty_.is_finished) return SearchStep::done();
    const bool is_match = empty_.is_match_bw;
    empty_.is_match_bw = !empty_.is_match_bw;
    const usize end = empty_.end;
    if (is_match) return SearchStep::match(end, end);
    if (end <= empty_.position) {
      empty_.is_finished = true;
      return SearchStep::done();
    }
    usize len;
    validations::decode_utf8_before(haystack_.bytes(), haystack_.bytes() + end, &len);
    empty_.end -= len;
    return SearchStep::reject(empty_.end, end);
  }
  const usize n = needle_.len();
  const usize e = two_way_.end();
  if (e == 0) return SearchStep::done();
  Option<usize> m = two_way_.next_match_back(haystack_.bytes(), needle_.bytes(), n);
  if (m.is_none()) return SearchStep::reject(0, e);
  if (*m + n < e) {
    two_way_.unwind_to(*m + n, n);
    return SearchStep::reject(*m + n, e);
  }
  return SearchStep::match(*m, *m + n);
}

Option<MatchRange> StrSearcher::next_match_back() {
  if (empty_needle_) {
    for (;;) {
      SearchStep s = next_back();
      if (s.is_match()) return s.range();
      if (s.is_done()) return None;
    }
  }
  Option<usize> m = two_way_.next_match_back(haystack_.bytes(), needle_.bytes(), needle_.len());
  if (m.is_none()) return None;
  return MatchRange{*m, *m + needle_.len()};
}

Option<MatchRange> StrSearcher::next_reject_back() {
  for (;;) {
    SearchStep s = next_back();
    if (s.is_reject()) return s.range();
    if (s.is_done()) return None;
  }
}

}  // namespace vela::core::str::pattern
