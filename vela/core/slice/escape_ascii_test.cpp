/*
 * Checks the escaping of single bytes and of slices along both output paths, formatting in one go
 * and draining with next(), against the same expected text. Formatting does not consume the
 * escape, so each test formats first and then drains the same object; the slice test also formats
 * in between, when part of the text is already gone.
 */
#include "vela/core/slice/escape_ascii.h"

#include <gtest/gtest.h>

#include <string>

#include "vela/format.h"
#include "vela/format_test_util.h"

namespace {

using vela::test_util::F;

TEST(AsciiEscape, EveryByte) {
  for (int b = 0; b < 256; ++b) {
    std::string want;
    switch (b) {
      case '\t':
        want = "\\t";
        break;
      case '\n':
        want = "\\n";
        break;
      case '\r':
        want = "\\r";
        break;
      case '\\':
        want = "\\\\";
        break;
      case '\'':
        want = "\\'";
        break;
      case '"':
        want = "\\\"";
        break;
      default:
        if (b >= 0x20 && b <= 0x7E) {
          want = std::string(1, static_cast<char>(b));
        } else {
          // Four characters, such as \x9d, and the terminating NUL.
          char buf[5];
          snprintf(buf, sizeof buf, "\\x%02x", b);
          want = buf;
        }
    }
    auto e = vela::core::ascii::escape_default(static_cast<vela::u8>(b));
    EXPECT_EQ(F("{}", e), want) << b;
    std::string drained;
    for (auto c = e.next(); c.is_some(); c = e.next()) drained += static_cast<char>(*c);
    EXPECT_EQ(drained, want) << b;
  }
  EXPECT_EQ(F("{:?}", vela::core::ascii::escape_default(0x9D)), "\"\\x9d\"");
}

TEST(AsciiEscape, Slices) {
  const vela::u8 bytes[] = {'a', 0x00, '"', 'b', 0xFF, '\n'};
  auto e = vela::core::slice::escape_ascii(vela::Slice<vela::u8>(bytes));
  EXPECT_EQ(F("{}", e), "a\\x00\\\"b\\xff\\n");
  EXPECT_EQ(F("{:?}", e), "\"a\\x00\\\"b\\xff\\n\"");
  std::string drained;
  (void)e.next();
  (void)e.next();
  // Two calls took the a and the backslash of \x00, so formatting and draining both resume inside
  // that escape.
  EXPECT_EQ(F("{}", e), "x00\\\"b\\xff\\n");
  for (auto c = e.next(); c.is_some(); c = e.next()) drained += static_cast<char>(*c);
  EXPECT_EQ(drained, "x00\\\"b\\xff\\n");
  EXPECT_EQ(F("{}", vela::core::slice::escape_ascii(vela::Slice<vela::u8>())), "");
}

}  // namespace
