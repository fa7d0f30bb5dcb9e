// The member forms of the text operations reach the module functions: vela/str.h alone makes
// every member usable.
#include "vela/str.h"

#include <gtest/gtest.h>

#include "vela/prelude.h"

namespace {

using vela::Str;

TEST(StrMethods, MembersForwardToTheTextOperations) {
  Str s = "  Hello, wide world  ";
  EXPECT_EQ(*s.find("wide"), 9u);
  EXPECT_EQ(*s.rfind(U'o'), 15u);
  EXPECT_TRUE(s.contains([](char32_t c) { return c == U','; }));
  EXPECT_TRUE(s.trim_matches(U' ').starts_with("Hello"));
  EXPECT_TRUE(s.trim_matches(U' ').ends_with(Str("world")));
  EXPECT_EQ(s.trim_start_matches(U' '), Str("Hello, wide world  "));
  int parts = 0;
  for (Str part : Str("a,b,,c").split(U',')) parts += part.is_empty() ? 10 : 1;
  EXPECT_EQ(parts, 13);
  EXPECT_EQ(Str("aaa").replace("a", "bb"), Str("bbbbbb"));
  EXPECT_EQ(*Str("17").parse<int>(), 17);
  EXPECT_EQ(Str("ΣΑΣ").to_lowercase(), Str("σας"));
  EXPECT_EQ(Str("naïve").chars_count(), 5u);
}

}  // namespace
