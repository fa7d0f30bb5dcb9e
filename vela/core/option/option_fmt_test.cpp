/*
 * Pins the exact Debug text of Option and Result, compact and pretty, as seen through
 * vela::format.
 */
#include "vela/core/option/option_fmt.h"

#include <gtest/gtest.h>

#include "vela/format.h"

namespace {

TEST(OptionResultDebug, CompactAndPretty) {
  using vela::Option;
  using vela::Result;
  EXPECT_EQ(vela::format("{:?}", Option<int>(5)), vela::Str("Some(5)"));
  EXPECT_EQ(vela::format("{:?}", Option<int>()), vela::Str("None"));
  // Pretty form gives the field its own indented line with a trailing comma.
  EXPECT_EQ(vela::format("{:#?}", Option<int>(5)), vela::Str("Some(\n    5,\n)"));
  Result<int, vela::Str> ok = vela::Ok(1), err = vela::Err(vela::Str("no"));
  EXPECT_EQ(vela::format("{:?} {:?}", ok, err), vela::Str("Ok(1) Err(\"no\")"));
}

}  // namespace
