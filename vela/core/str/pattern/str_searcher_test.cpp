/*
 * Checks substring search against plain std::string scans that serve as the reference. Small
 * helpers collect match starts from StrSearcher in both directions and from TwoWaySearcher on its
 * own, so a fault in the matcher cannot hide behind the probe prefilter. Fixed cases cover empty
 * needles, overlaps and declined probes; seeded random rounds then compare the helpers, the step
 * sequence and the containment test with the reference on the same inputs.
 */
#include "vela/core/str/pattern/str_searcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vela/core/str/pattern/pattern.h"
#include "vela/core/str/pattern/simd_contains.h"
#include "vela/core/str/search.h"

namespace {

using vela::Str;
using vela::core::str::pattern::MatchRange;
using vela::core::str::pattern::Pattern;
using vela::core::str::pattern::SearchStep;
using vela::core::str::pattern::StrSearcher;

Str S(const std::string& s) {
  return Str(s.data(), s.size());
}

// Non-overlapping matches, each search resuming at the end of the previous match.
std::vector<size_t> naive_forward(const std::string& h, const std::string& x) {
  std::vector<size_t> out;
  size_t p = 0;
  // Adding on the left avoids a wrapped subtraction when the needle is longer than the haystack.
  // The needle must not be empty, or p would stop advancing.
  while (p + x.size() <= h.size()) {
    if (h.compare(p, x.size(), x) == 0) {
      out.push_back(p);
      p += x.size();
    } else {
      ++p;
    }
  }
  return out;
}

// The same from the end, in the order found.
std::vector<size_t> naive_backward(const std::string& h, const std::string& x) {
  std::vector<size_t> out;
  size_t e = h.size();
  // This bound keeps e - x.size() from wrapping. The result is not always naive_forward reversed:
  // for "aa" in "aaa" the forward scan finds 0, while this one finds 1.
  while (e >= x.size()) {
    if (h.compare(e - x.size(), x.size(), x) == 0) {
      out.push_back(e - x.size());
      e -= x.size();
    } else {
      --e;
    }
  }
  return out;
}

// The two-way matcher alone (the searcher prefilters most forward searches).
std::vector<size_t> two_way_forward(const std::string& h, const std::string& x) {
  std::vector<size_t> out;
  const auto* hb = reinterpret_cast<const vela::u8*>(h.data());
  const auto* xb = reinterpret_cast<const vela::u8*>(x.data());
  vela::core::str::pattern::TwoWaySearcher tw(xb, x.size(), h.size());
  // The matcher keeps its position and memory between calls but not the bytes, so each call must
  // pass the same haystack and needle it was built for.
  for (auto m = tw.next_match(hb, h.size(), xb, x.size()); m.is_some();
       m = tw.next_match(hb, h.size(), xb, x.size()))
    out.push_back(*m);
  return out;
}

std::vector<size_t> forward(const std::string& h, const std::string& x) {
  std::vector<size_t> out;
  StrSearcher s(S(h), S(x));
  for (auto m = s.next_match(); m.is_some(); m = s.next_match()) out.push_back(m->start);
  return out;
}

std::vector<size_t> backward(const std::string& h, const std::string& x) {
  std::vector<size_t> out;
  StrSearcher s(S(h), S(x));
  for (auto m = s.next_match_back(); m.is_some(); m = s.next_match_back()) out.push_back(m->start);
  return out;
}

// The steps cover the haystack exactly, in order, with matches where the naive search puts
// them and rejections only between them.
void expect_steps_tile(const std::string& h, const std::string& x) {
  StrSearcher s(S(h), S(x));
  std::vector<size_t> matches;
  size_t covered = 0;
  for (SearchStep st = s.next(); !st.is_done(); st = s.next()) {
    // Each step has to begin where the previous one ended, so a gap or an overlap fails here at
    // once. A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(st.start, covered) << h << " / " << x;
    if (st.is_match()) matches.push_back(st.start);
    covered = st.end;
  }
  EXPECT_EQ(covered, h.size());
  EXPECT_EQ(matches, naive_forward(h, x)) << h << " / " << x;
  StrSearcher b(S(h), S(x));
  std::vector<size_t> back_matches;
  covered = h.size();
  for (SearchStep st = b.next_back(); !st.is_done(); st = b.next_back()) {
    ASSERT_EQ(st.end, covered) << h << " / " << x;
    if (st.is_match()) back_matches.push_back(st.start);
    covered = st.start;
  }
  EXPECT_EQ(covered, 0u);
  EXPECT_EQ(back_matches, naive_backward(h, x)) << h << " / " << x;
}

bool naive_contains(const std::string& h, const std::string& x) {
  return h.find(x) != std::string::npos;
}

TEST(StrSearch, EmptyNeedleMatchesAtEveryCharBoundary) {
  // The literal is split because a hex escape takes in every hex digit that follows, and 'b' is
  // one. The text is four bytes with a two-byte character at 1, so 2 is not a boundary.
  std::string h =
      "a\xC3\xA9"
      "b";
  StrSearcher s(S(h), "");
  std::vector<size_t> at;
  for (auto m = s.next_match(); m.is_some(); m = s.next_match()) {
    EXPECT_EQ(m->start, m->end);
    at.push_back(m->start);
  }
  EXPECT_EQ(at, (std::vector<size_t>{0, 1, 3, 4}));
  StrSearcher b(S(h), "");
  at.clear();
  for (auto m = b.next_match_back(); m.is_some(); m = b.next_match_back()) at.push_back(m->start);
  EXPECT_EQ(at, (std::vector<size_t>{4, 3, 1, 0}));
  // The steps alternate between empty matches and one-character rejections.
  StrSearcher steps(S(h), "");
  EXPECT_EQ(steps.next(), SearchStep::match(0, 0));
  EXPECT_EQ(steps.next(), SearchStep::reject(0, 1));
  EXPECT_EQ(steps.next(), SearchStep::match(1, 1));
  EXPECT_EQ(steps.next(), SearchStep::reject(1, 3));
  StrSearcher empty("", "");
  // The only boundary of an empty haystack is 0. After that match the next step finds the position
  // already at the end and finishes.
  EXPECT_EQ(empty.next_match(), (MatchRange{0, 0}));
  EXPECT_TRUE(empty.next_match().is_none());
}

TEST(StrSearch, EdgeCases) {
  EXPECT_EQ(forward("abababa", "aba"), (std::vector<size_t>{0, 4}));
  EXPECT_EQ(backward("abababa", "aba"), (std::vector<size_t>{4, 0}));
  EXPECT_EQ(forward("aaaaaaaaab", "aaaa"), (std::vector<size_t>{0, 4}));
  std::string hundred(98, 'x');
  hundred += "yz";
  EXPECT_TRUE(Pattern<Str>::is_contained_in("yz", S(hundred)));
  EXPECT_FALSE(Pattern<Str>::is_contained_in("zy", S(hundred)));
  EXPECT_TRUE(Pattern<Str>::is_contained_in("abc", "abc"));
  EXPECT_FALSE(Pattern<Str>::is_contained_in("abcd", "abc"));
  EXPECT_TRUE(Pattern<Str>::is_contained_in("", ""));
  // The two-way searcher over needles with and without a short period.
  for (const char* x : {"abcabcabd", "aab", "abaabaab", "zzzzzz", "ab", "a", "cbaab"}) {
    // "a" goes through memchr, "zzzzzz" has no second probe and falls back to the two-way matcher,
    // and the others start in the probe prefilter.
    EXPECT_EQ(forward("xxabcabcabdabaabaabaabzzzzzzzcbaab", x),
              naive_forward("xxabcabcabdabaabaabaabzzzzzzzcbaab", x))
        << x;
  }
}

TEST(StrSearch, DecidedByTwoWayWhenTheLastFourBytesEqualTheFirst) {
  // aaaa declines the vectorized test; the result still equals the naive search.
  EXPECT_TRUE(
      vela::core::str::pattern::simd_contains("aaaa", "xxxxxxxxxxxxxxxxxxxxxaaaa").is_none());
  // The 'b' leaves runs of 17 and 22 letters: "aaaa" fits in either, the longer needle in neither.
  std::string h(40, 'a');
  h[17] = 'b';
  EXPECT_TRUE(Pattern<Str>::is_contained_in("aaaa", S(h)));
  EXPECT_FALSE(Pattern<Str>::is_contained_in("aaaaaaaaaaaaaaaaaaaaaaa", S(h)));
}

std::string random_text(std::mt19937_64& rng, size_t len, int alphabet) {
  std::string s(len, 'a');
  for (auto& c : s) c = static_cast<char>('a' + rng() % alphabet);
  return s;
}

TEST(StrSearch, RandomHaystacksMatchNaiveSearchBothWays) {
  std::mt19937_64 rng(11);
  for (int round = 0; round < 3000; ++round) {
    int alphabet = 1 + static_cast<int>(rng() % 4);
    const bool longer = round % 4 == 0;
    std::string h = random_text(rng, rng() % (longer ? 600 : 120), alphabet);
    std::string x;
    switch (rng() % 3) {
      case 0:  // a random needle
        x = random_text(rng, 1 + rng() % (longer ? 40 : 10), alphabet);
        break;
      case 1: {  // a periodic needle: a short word repeated, possibly cut
        std::string unit = random_text(rng, 1 + rng() % 3, alphabet);
        const size_t want = 2 + rng() % (longer ? 40 : 12);
        while (x.size() < want) x += unit;
        // The cut is shorter than one unit, so the needle can end in a partial copy: "abcabc" cut
        // by 2 gives "abca".
        x.resize(x.size() - rng() % unit.size());
        if (x.empty()) x = unit;
        break;
      }
      default:  // a piece of the haystack
        // Skips the whole round, since an empty haystack has no piece to take and the modulo below
        // would divide by zero.
        if (h.empty()) continue;
        size_t at = rng() % h.size();
        // Pieces can reach 300 bytes, past SIMD_FIND_MAX_NEEDLE, where StrSearcher does not use
        // the probes.
        x = h.substr(at, 1 + rng() % (longer ? 300 : 8));
    }
    ASSERT_EQ(forward(h, x), naive_forward(h, x)) << h << " / " << x;
    ASSERT_EQ(two_way_forward(h, x), naive_forward(h, x)) << h << " / " << x;
    ASSERT_EQ(backward(h, x), naive_backward(h, x)) << h << " / " << x;
    expect_steps_tile(h, x);
    ASSERT_EQ(Pattern<Str>::is_contained_in(S(x), S(h)), naive_contains(h, x)) << h << " / " << x;
    // Stops at the first bad round, including a failure inside expect_steps_tile, which does not
    // end this test by itself.
    if (HasFailure()) return;
  }
}

TEST(StrSearch, ProbePrefilterHandsOverToTwoWayOnAdversarialInput) {
  // Every other position is a candidate for both probes and fails verification: the
  // prefilter gives up and the two-way searcher finds the match.
  std::string x = std::string(31, 'a') + "b";
  std::string h;
  for (int i = 0; i < 3000; ++i) h += "ab";
  h += x + "ab" + x;
  auto r =
      vela::core::str::pattern::simd_find(reinterpret_cast<const vela::u8*>(x.data()), x.size(),
                                          reinterpret_cast<const vela::u8*>(h.data()), h.size());
  // Each 64 positions hold 32 candidates, charged 32 bytes each, so 1024 per pass. The budget is i
  // + 1024: at i = 64 the 1024 spent still fits, at i = 128 the 2048 spent exceeds 1152, and the
  // search declines there. A nonzero position also tells StrSearcher to keep the prefilter for
  // later searches.
  EXPECT_EQ(r.kind, vela::core::str::pattern::SimdFind::Kind::Declined);
  EXPECT_GT(r.position, 0u);
  EXPECT_EQ(forward(h, x), naive_forward(h, x));
  EXPECT_EQ(forward(h, x).size(), 2u);
}

TEST(StrSearch, VectorizedContainmentMatchesNaive) {
  // Long haystacks run the four-block loop, the single-block loop and the end block; the
  // needle is planted at every position of interest, including straddling block edges.
  std::mt19937_64 rng(5);
  for (int round = 0; round < 2000; ++round) {
    size_t n = 2 + rng() % 31;
    std::string h = random_text(rng, n + rng() % 300, 3);
    std::string x = random_text(rng, n, 3);
    if (rng() % 2 && h.size() >= n) h.replace(rng() % (h.size() - n + 1), n, x);
    ASSERT_EQ(Pattern<Str>::is_contained_in(S(x), S(h)), naive_contains(h, x)) << h << " / " << x;
    auto quick = vela::core::str::pattern::simd_contains(S(x), S(h));
    // A declined needle gives no answer to compare, and simd_contains is specified only for
    // haystacks longer than the needle.
    if (quick.is_some() && h.size() > n) {
      ASSERT_EQ(*quick, naive_contains(h, x)) << h << " / " << x;
    }
  }
  std::string h(1000, 'q');
  // With these lengths simd_contains takes starts 0 to 959 in steps of 64 and 960 to 991 in steps
  // of 16; its end block at 978 reaches the last start, 993.
  for (size_t at = 0; at + 7 <= h.size(); ++at) {
    std::string planted = h;
    planted.replace(at, 7, "needle!");
    ASSERT_TRUE(Pattern<Str>::is_contained_in("needle!", S(planted))) << at;
  }
}

}  // namespace
