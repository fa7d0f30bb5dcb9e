// Ordering of texts: bytewise, a prefix before the longer text, the same in constant
// evaluation.
#include "vela/core/str/str.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vela::Str;

TEST(Str, OrdersBytewiseWithPrefixFirst) {
  struct Case {
    Str a, b;
    int sign;
  };
  // The é case depends on bytes comparing as unsigned: 0xC3 is 195 against 122 for 'z', while as a
  // signed char it would be negative and sort first. The last row passes lengths because strlen
  // would stop at the NUL and make both texts "a".
  const Case cases[] = {
      {"", "", 0},
      {"", "a", -1},
      {"a", "b", -1},
      {"ab", "a", 1},
      {"abc", "abd", -1},
      {"b", "ab", 1},
      {"\xc3\xa9", "z", 1},  // U+00E9 after 'z'
      {Str("a\0b", 3), Str("a\0c", 3), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << std::string(c.a.data(), c.a.len()) << "\" vs \""
                                    << std::string(c.b.data(), c.b.len()) << '"');
    int got = c.a.compare(c.b);
    // compare promises a sign, not a magnitude, so the result is reduced to -1, 0 or 1 before it
    // is matched.
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
    EXPECT_EQ(c.a < c.b, c.sign < 0);
    EXPECT_EQ(c.a <= c.b, c.sign <= 0);
    EXPECT_EQ(c.a > c.b, c.sign > 0);
    EXPECT_EQ(c.a >= c.b, c.sign >= 0);
    EXPECT_EQ(c.b.compare(c.a) < 0, c.sign > 0);
  }
  static_assert(Str("a") < Str("b") && Str("ab") > Str("a") && !(Str("a") < Str("a")));
}

}  // namespace
