// Searchers for a single character and for a character predicate. Both walk the haystack
// from the front (`finger`) and from the back (`finger_back`) and never report a range
// twice, so they may be driven from both ends at once.
#pragma once

#include <type_traits>

#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/str/pattern/search_step.h"
#include "vela/core/str/str.h"
#include "vela/core/str/validations.h"
#include "vela/types.h"

namespace vela::core::str::pattern {

class CharSearcher {
 public:
  CharSearcher(Str haystack, char32_t needle);

  Str haystack() const { return haystack_; }

  SearchStep next();
  // Byte search for the last byte of the encoding, then a check of the bytes before it.
  Option<MatchRange> next_match();
  Option<MatchRange> next_reject();
  SearchStep next_back();
  Option<MatchRange> next_match_back();
  Option<MatchRange> next_reject_back();

 private:
  Str haystack_;
  usize finger_;
  usize finger_back_;
  char32_t needle_;
  u8 utf8_encoded_[4];
  u8 utf8_size_;
};

// Matches every character for which `pred` holds, one character per match.
template <class F>
class CharPredicateSearcher {
 public:
  CharPredicateSearcher(Str haystack, F pred)
      : haystack_(haystack), finger_(0), finger_back_(haystack.len()), pred_(::std::move(pred)) {}

  Str haystack() const { return haystack_; }

  SearchStep next() {
    if (finger_ >= finger_back_) return SearchStep::done();
    const usize start = finger_;
    usize len;
    char32_t c = validations::decode_utf8(haystack_.bytes() + start, &len);
    finger_ += len;
    return pred_(c) ? SearchStep::match(start, finger_) : SearchStep::reject(start, finger_);
  }
  SearchStep next_back() {
    if (finger_back_ <= finger_) return SearchStep::done();
    const usize end = finger_back_;
    usize len;
    char32_t c =
        validations::decode_utf8_before(haystack_.bytes() + finger_, haystack_.bytes() + end, &len);
    finger_back_ -= len;
    return pred_(c) ? SearchStep::match(finger_back_, end) : SearchStep::reject(finger_back_, end);
  }
  Option<MatchRange> next_match() { return find(&CharPredicateSearcher::next, true); }
  Option<MatchRange> next_reject() { return find(&CharPredicateSearcher::next, false); }
  Option<MatchRange> next_match_back() { return find(&CharPredicateSearcher::next_back, true); }
  Option<MatchRange> next_reject_back() { return find(&CharPredicateSearcher::next_back, false); }

 private:
  Option<MatchRange> find(SearchStep (CharPredicateSearcher::*step)(), bool want_match) {
    for (;;) {
      SearchStep s = (this->*step)();
      if (s.is_done()) return None;
      if (s.is_match() == want_match) return s.range();
    }
  }

  Str haystack_;
  usize finger_;
  usize finger_back_;
  F pred_;
};

}  // namespace vela::core::str::pattern
