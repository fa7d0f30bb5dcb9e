// Splitting a text by a pattern, and iterating its matches.
//
//   for (Str part : split(s, ',')) ...      split(s, "ab"), splitn(s, 2, ' '), rsplit(s, U'é')
#pragma once

#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/str/iter_cursor.h"
#include "vela/core/str/pattern/pattern.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::str::iter {

// The state shared by the split iterators: the part of the haystack not yet handed out
// lies between start and end.
template <class S>
class SplitInternal {
 public:
  SplitInternal(S matcher, bool allow_trailing_empty)
      : start_(0),
        end_(matcher.haystack().len()),
        matcher_(::std::move(matcher)),
        allow_trailing_empty_(allow_trailing_empty),
        finished_(false) {}

  Option<Str> next() {
    if (finished_) return None;
    auto m = matcher_.next_match();
    if (m.is_some()) {
      Str piece = haystack().unchecked_slice(start_, m->start);
      start_ = m->end;
      return piece;
    }
    return get_end();
  }

  Option<Str> next_back() {
    if (finished_) return None;
    if (!allow_trailing_empty_) {
      // A trailing empty piece is dropped: look at the last piece first.
      allow_trailing_empty_ = true;
      Option<Str> last = next_back();
      if (last.is_some() && !last->is_empty()) return last;
      if (finished_) return None;
    }
    auto m = matcher_.next_match_back();
    if (m.is_some()) {
      Str piece = haystack().unchecked_slice(m->end, end_);
      end_ = m->start;
      return piece;
    }
    finished_ = true;
    return haystack().unchecked_slice(start_, end_);
  }

  // The rest of the haystack as the last piece.
  Option<Str> get_end() {
    if (finished_) return None;
    finished_ = true;
    if (allow_trailing_empty_ || end_ > start_) return haystack().unchecked_slice(start_, end_);
    return None;
  }

  Str haystack() const { return matcher_.haystack(); }

 private:
  usize start_;
  usize end_;
  S matcher_;
  bool allow_trailing_empty_;
  bool finished_;
};

template <class P>
class Split : public RangeFor<Split<P>> {
 public:
  using Searcher = pattern::searcher_t<P>;
  Split(Str haystack, const P& pat, bool allow_trailing_empty = true)
      : inner_(pattern::into_searcher(pat, haystack), allow_trailing_empty) {}
  Option<Str> next() { return inner_.next(); }
  // From the back; only where the searcher walks both ends within one set of bounds.
  Option<Str> next_back() requires pattern::is_double_ended_searcher<Searcher> {
    return inner_.next_back();
  }

 private:
  SplitInternal<Searcher> inner_;
};

template <class P>
class RSplit : public RangeFor<RSplit<P>> {
 public:
  RSplit(Str haystack, const P& pat, bool allow_trailing_empty = true)
      : inner_(pattern::into_searcher(pat, haystack), allow_trailing_empty) {}
  Option<Str> next() { return inner_.next_back(); }

 private:
  SplitInternal<pattern::searcher_t<P>> inner_;
};

// Split, but a final empty piece (after a match at the very end) is not produced.
template <class P>
class SplitTerminator : public RangeFor<SplitTerminator<P>> {
 public:
  SplitTerminator(Str haystack, const P& pat)
      : inner_(pattern::into_searcher(pat, haystack), false) {}
  Option<Str> next() { return inner_.next(); }

 private:
  SplitInternal<pattern::searcher_t<P>> inner_;
};

// At most `count` pieces; the last one is the rest of the haystack, matches included.
template <class P>
class SplitN : public RangeFor<SplitN<P>> {
 public:
  SplitN(Str haystack, usize count, const P& pat)
      : inner_(pattern::into_searcher(pat, haystack), true), count_(count) {}
  Option<Str> next() {
    if (count_ == 0) return None;
    if (--count_ == 0) return inner_.get_end();
    return inner_.next();
  }

 private:
  SplitInternal<pattern::searcher_t<P>> inner_;
  usize count_;
};

// The same from the end: the last piece is the start of the haystack.
template <class P>
class RSplitN : public RangeFor<RSplitN<P>> {
 public:
  RSplitN(Str haystack, usize count, const P& pat)
      : inner_(pattern::into_searcher(pat, haystack), true), count_(count) {}
  Option<Str> next() {
    if (count_ == 0) return None;
    if (--count_ == 0) return inner_.get_end();
    return inner_.next_back();
  }

 private:
  SplitInternal<pattern::searcher_t<P>> inner_;
  usize count_;
};

template <class P>
class Matches : public RangeFor<Matches<P>> {
 public:
  Matches(Str haystack, const P& pat) : matcher_(pattern::into_searcher(pat, haystack)) {}
  Option<Str> next() {
    auto m = matcher_.next_match();
    if (m.is_none()) return None;
    return matcher_.haystack().unchecked_slice(m->start, m->end);
  }

 private:
  pattern::searcher_t<P> matcher_;
};

// A match and where it starts.
struct MatchIndex {
  usize start;
  Str text;
  friend bool operator==(const MatchIndex&, const MatchIndex&) = default;
};

template <class P>
class MatchIndices : public RangeFor<MatchIndices<P>> {
 public:
  MatchIndices(Str haystack, const P& pat) : matcher_(pattern::into_searcher(pat, haystack)) {}
  Option<MatchIndex> next() {
    auto m = matcher_.next_match();
    if (m.is_none()) return None;
    return MatchIndex{m->start, matcher_.haystack().unchecked_slice(m->start, m->end)};
  }

 private:
  pattern::searcher_t<P> matcher_;
};

}  // namespace vela::core::str::iter

namespace vela::core::str {

template <class P>
iter::Split<P> split(Str s, const P& pat) {
  return iter::Split<P>(s, pat);
}
template <class P>
iter::RSplit<P> rsplit(Str s, const P& pat) {
  return iter::RSplit<P>(s, pat);
}
template <class P>
iter::SplitTerminator<P> split_terminator(Str s, const P& pat) {
  return iter::SplitTerminator<P>(s, pat);
}
template <class P>
iter::SplitN<P> splitn(Str s, usize count, const P& pat) {
  return iter::SplitN<P>(s, count, pat);
}
template <class P>
iter::RSplitN<P> rsplitn(Str s, usize count, const P& pat) {
  return iter::RSplitN<P>(s, count, pat);
}
template <class P>
iter::Matches<P> matches(Str s, const P& pat) {
  return iter::Matches<P>(s, pat);
}
template <class P>
iter::MatchIndices<P> match_indices(Str s, const P& pat) {
  return iter::MatchIndices<P>(s, pat);
}

}  // namespace vela::core::str
