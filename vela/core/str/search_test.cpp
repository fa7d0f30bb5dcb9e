/*
 * Checks search, splitting, match iteration and trimming through the public functions, with
 * results written out by hand and, in the last test, worked out from positions noted while the
 * text is built. Positions are byte indices, so a two-byte character shifts what follows it by
 * two. Iterators are drained into owned strings or lists of start indices and compared as whole
 * lists, so a missing, extra or misordered result fails.
 */
#include "vela/core/str/search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vela/core/str/split.h"

namespace {

using vela::Str;
using namespace vela::core::str;

// Copies by explicit length, so a piece cut from the middle of a text ends where the piece does.
std::string str(Str s) {
  return std::string(s.data(), s.len());
}

template <class It>
std::vector<std::string> collect(It it) {
  std::vector<std::string> out;
  for (auto s : it) out.push_back(str(s));
  return out;
}

using V = std::vector<std::string>;

const auto is_space = [](char32_t c) { return c == U' '; };

TEST(StrOps, FindAndFriendsForEachPatternKind) {
  Str s = "h\xC3\xA9llo w\xC3\xA9rld";  // héllo wérld
  // Byte layout of s: h 0, é 1-2, l 3 and 4, o 5, space 6, w 7, é 8-9, r 10, l 11, d 12; the
  // length is 13.
  EXPECT_EQ(*find(s, "l"), 3u);
  EXPECT_EQ(*find(s, U'l'), 3u);
  EXPECT_EQ(*find(s, 'l'), 3u);
  EXPECT_EQ(*find(s, U'\u00E9'), 1u);
  EXPECT_EQ(*rfind(s, U'\u00E9'), 8u);
  EXPECT_EQ(*rfind(s, "l"), 11u);
  EXPECT_EQ(*find(s, is_space), 6u);
  EXPECT_EQ(*rfind(s, [](char32_t c) { return c > 0x7F; }), 8u);
  EXPECT_TRUE(find(s, "xyz").is_none());
  EXPECT_TRUE(find(s, U'x').is_none());
  // The empty text matches at both ends, so the first match is at 0 and the last at 13, one past
  // the final byte.
  EXPECT_EQ(*find(s, ""), 0u);
  EXPECT_EQ(*rfind(s, ""), s.len());
  EXPECT_TRUE(contains(s, "w\xC3\xA9r"));
  EXPECT_TRUE(contains(s, U'\u00E9'));
  EXPECT_FALSE(contains(s, U'\u00E8'));
  EXPECT_TRUE(contains(s, is_space));
  EXPECT_TRUE(starts_with(s, "h\xC3\xA9"));
  EXPECT_TRUE(starts_with(s, U'h'));
  EXPECT_FALSE(starts_with(s, "\xC3\xA9"));
  EXPECT_TRUE(ends_with(s, "rld"));
  EXPECT_TRUE(ends_with(s, [](char32_t c) { return c == U'd'; }));
  EXPECT_FALSE(ends_with("", U'd'));
  EXPECT_TRUE(starts_with("", ""));
}

TEST(StrOps, CharSearchFindsOnlyWholeEncodings) {
  // é is C3 A9; the text holds A9 as the tail of © (C2 A9) and C3 as the lead of Ã (C3 83).
  Str s = "\xC2\xA9\xC3\x83\xC3\xA9\xC2\xA9\xC3\xA9";
  std::vector<size_t> at;
  auto it = match_indices(s, U'\u00E9');
  for (auto m = it.next(); m.is_some(); m = it.next()) at.push_back(m->start);
  // Characters start at 0 (©), 2 (Ã), 4 (é), 6 (©) and 8 (é). Matching the lead byte alone would
  // add 2, and matching the tail alone would add the © characters.
  EXPECT_EQ(at, (std::vector<size_t>{4, 8}));
  EXPECT_EQ(*rfind(s, U'\u00E9'), 8u);
  EXPECT_EQ(*rfind(s, U'\u00A9'), 6u);
  EXPECT_TRUE(find(s, U'\U0001F600').is_none());
}

TEST(StrOps, Split) {
  EXPECT_EQ(collect(split("a,b,,c,", ',')), (V{"a", "b", "", "c", ""}));
  EXPECT_EQ(collect(split("a,b,,c,", ",")), (V{"a", "b", "", "c", ""}));
  EXPECT_EQ(collect(split("", ',')), (V{""}));
  // The empty pattern matches at 0, 1, 2 and 3; four matches leave five pieces, the outer two
  // empty.
  EXPECT_EQ(collect(split("abc", "")), (V{"", "a", "b", "c", ""}));
  EXPECT_EQ(collect(split("a  b", is_space)), (V{"a", "", "b"}));
  EXPECT_EQ(collect(split("x<>y<>z", "<>")), (V{"x", "y", "z"}));
  EXPECT_EQ(collect(rsplit("a,b,,c,", ',')), (V{"", "c", "", "b", "a"}));
  EXPECT_EQ(collect(rsplit("x<>y<>z", "<>")), (V{"z", "y", "x"}));
  EXPECT_EQ(collect(split_terminator("a;b;", ';')), (V{"a", "b"}));
  // Only one empty piece after the final terminator is dropped, so the one between the two
  // semicolons stays.
  EXPECT_EQ(collect(split_terminator("a;b;;", ";")), (V{"a", "b", ""}));
  EXPECT_EQ(collect(split_terminator("", ';')), V{});
  // The count limits pieces, not cuts: 2 allows one cut and the last piece keeps its separators.
  EXPECT_EQ(collect(splitn("a b c d", 2, ' ')), (V{"a", "b c d"}));
  EXPECT_EQ(collect(splitn("a b c d", 0, ' ')), V{});
  EXPECT_EQ(collect(splitn("a b", 5, " ")), (V{"a", "b"}));
  EXPECT_EQ(collect(rsplitn("a b c d", 2, ' ')), (V{"d", "a b c"}));
  // Both ends of one split with a character pattern never hand out a piece twice.
  auto both = split("1,2,3,4", ',');
  EXPECT_EQ(str(*both.next()), "1");
  EXPECT_EQ(str(*both.next_back()), "4");
  EXPECT_EQ(str(*both.next_back()), "3");
  EXPECT_EQ(str(*both.next()), "2");
  EXPECT_TRUE(both.next().is_none());
  EXPECT_TRUE(both.next_back().is_none());
}

TEST(StrOps, MatchesAndIndices) {
  EXPECT_EQ(collect(matches("abababa", "aba")), (V{"aba", "aba"}));
  EXPECT_EQ(collect(matches("a1b22c333", [](char32_t c) { return c >= U'0' && c <= U'9'; })),
            (V{"1", "2", "2", "3", "3", "3"}));
  std::vector<size_t> at;
  auto it = match_indices("abababa", "aba");
  for (auto m = it.next(); m.is_some(); m = it.next()) at.push_back(m->start);
  // The occurrence at 2 overlaps the match at 0-3, so the search goes on from 3 and next matches
  // at 4.
  EXPECT_EQ(at, (std::vector<size_t>{0, 4}));
}

TEST(StrOps, Trim) {
  EXPECT_EQ(str(trim_start_matches("xxabxx", 'x')), "abxx");
  EXPECT_EQ(str(trim_end_matches("xxabxx", 'x')), "xxab");
  EXPECT_EQ(str(trim_matches("xxabxx", 'x')), "ab");
  // With nothing but matches there is no gap, so the start trim cuts at the length and the end
  // trim gets an empty text.
  EXPECT_EQ(str(trim_matches("xxxx", 'x')), "");
  EXPECT_EQ(str(trim_start_matches("ababc", "ab")), "c");
  EXPECT_EQ(str(trim_end_matches("cabab", "ab")), "c");
  // The text ends in "ba", so the "ab" at 1 does not touch the end and nothing is cut.
  EXPECT_EQ(str(trim_end_matches("caba", "ab")), "caba");
  // Overlapping text matches: the end is trimmed on what the start left.
  EXPECT_EQ(str(trim_matches("aaa", "aa")), "a");
  EXPECT_EQ(str(trim_matches("abc", "")), "abc");
  EXPECT_EQ(str(trim_matches("  \xC3\xA9 ", is_space)), "\xC3\xA9");
  EXPECT_EQ(str(trim_start_matches("\xC3\xA9\xC3\xA9z", U'\u00E9')), "z");
  EXPECT_EQ(str(trim_end_matches("z\xC3\xA9\xC3\xA9", U'\u00E9')), "z");
}

// Character searches against a decoding loop over random mixed text.
TEST(StrOps, CharPatternsMatchNaiveOnRandomText) {
  const char* pieces[] = {"a", "b", "\xC3\xA9", "\xC2\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  // Must stay parallel to pieces: chars[k] is the character that pieces[k] encodes.
  const char32_t chars[] = {U'a', U'b', U'\u00E9', U'\u00A9', U'\u20AC', U'\U0001F600'};
  std::mt19937_64 rng(9);
  for (int round = 0; round < 1000; ++round) {
    std::string h;
    std::vector<std::pair<size_t, char32_t>> at;
    size_t n = rng() % 40;
    for (size_t i = 0; i < n; ++i) {
      size_t k = rng() % 6;
      // Taken before the append, so the size is the byte index where this character starts.
      at.push_back({h.size(), chars[k]});
      h += pieces[k];
    }
    char32_t c = chars[rng() % 6];
    std::vector<size_t> want, got, got_back;
    for (auto [pos, ch] : at)
      if (ch == c) want.push_back(pos);
    auto fw = match_indices(Str(h.data(), h.size()), c);
    for (auto m = fw.next(); m.is_some(); m = fw.next()) got.push_back(m->start);
    ASSERT_EQ(got, want) << h;
    auto r = rfind(Str(h.data(), h.size()), c);
    // Also covers texts without c, including the empty one, and guards the dereference below.
    ASSERT_EQ(r.is_some(), !want.empty());
    if (r.is_some()) {
      ASSERT_EQ(*r, want.back());
    }
    // Each match separates two pieces, so the count is one more than the matches, even for an
    // empty text.
    ASSERT_EQ(collect(split(Str(h.data(), h.size()), c)).size(), want.size() + 1);
    ASSERT_EQ(collect(rsplit(Str(h.data(), h.size()), c)).size(), want.size() + 1);
  }
}

}  // namespace
