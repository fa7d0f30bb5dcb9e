/*
 * Checks that vela::parse reaches the right parser for integers, bool, char32_t and double, on
 * good input and on errors.
 */
#include "vela/core/str/from_str_impls.h"

#include <gtest/gtest.h>

#include "vela/core/num/dec2flt/dec2flt.h"

namespace {

using vela::core::char_::convert::CharErrorKind;
using vela::core::num::IntErrorKind;

TEST(FromStr, ParseDispatchesToEachType) {
  EXPECT_EQ(*vela::parse<vela::i32>("-42"), -42);
  // 256 is one above the largest u8.
  EXPECT_EQ(vela::parse<vela::u8>("256").error().kind(), IntErrorKind::PosOverflow);
  EXPECT_EQ(*vela::parse<bool>("true"), true);
  EXPECT_EQ(*vela::parse<bool>("false"), false);
  // The bool parser is case-sensitive.
  EXPECT_TRUE(vela::parse<bool>("True").is_err());
  EXPECT_EQ(*vela::parse<char32_t>("é"), U'é');
  EXPECT_EQ(vela::parse<char32_t>("").error().kind(), CharErrorKind::EmptyString);
  EXPECT_EQ(vela::parse<char32_t>("ab").error().kind(), CharErrorKind::TooManyChars);
  // The lead byte announces two bytes but the text has three, so the length check rejects it.
  EXPECT_EQ(vela::parse<char32_t>("é!").error().kind(), CharErrorKind::TooManyChars);
  EXPECT_EQ(*vela::parse<double>("2.5e-3"), 2.5e-3);
}

}  // namespace
