/*
 * Checks the escapes of single characters, of text and of bytes that are not valid UTF-8. Expected
 * strings are compared both with formatted output and with iterators drained to the end. Several
 * cases take some characters first and then display the iterator, which pins down that Display
 * shows only the remainder.
 */
#include "vela/core/char/escape.h"

#include <gtest/gtest.h>

#include <string>

#include "vela/core/str/debug.h"
#include "vela/core/str/escape.h"
#include "vela/format.h"
#include "vela/format_test_util.h"

namespace {

using namespace vela::core::char_::methods;

using vela::test_util::F;

// Takes the iterator by value, so draining works on a copy or a moved-in temporary.
template <class It>
std::u32string drain(It it) {
  std::u32string out;
  for (auto c = it.next(); c.is_some(); c = it.next()) out += *c;
  return out;
}

// Keeps only the low byte of each character, so it suits all-ASCII escapes; results with other
// characters are compared as U"" strings instead.
std::string narrow(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out += static_cast<char>(c);
  return out;
}

TEST(CharEscape, DebugOfChar) {
  struct Case {
    char32_t c;
    const char* debug;
  } cases[] = {
      {U'a', "'a'"},
      {U'\'', "'\\''"},
      {U'"', "'\"'"},
      {U'\0', "'\\0'"},
      {U'\t', "'\\t'"},
      {U'\n', "'\\n'"},
      {U'\r', "'\\r'"},
      {U'\\', "'\\\\'"},
      {0x7F, "'\\u{7f}'"},
      {0x301, "'\\u{301}'"},
      {U'\u00E9', "'\u00E9'"},
      {0xAD, "'\\u{ad}'"},
      {0x10FFFF, "'\\u{10ffff}'"},
      {0x1B, "'\\u{1b}'"},
  };
  // Streams the code point so that a failure names the case even when the character is invisible.
  for (const auto& c : cases) EXPECT_EQ(F("{:?}", c.c), c.debug) << static_cast<unsigned>(c.c);
}

TEST(CharEscape, Iterators) {
  EXPECT_EQ(narrow(drain(escape_default(U'\0'))), "\\u{0}");
  EXPECT_EQ(narrow(drain(escape_default(U'\''))), "\\'");
  EXPECT_EQ(narrow(drain(escape_default(U'~'))), "~");
  EXPECT_EQ(narrow(drain(escape_default(U'\u00E9'))), "\\u{e9}");
  EXPECT_EQ(narrow(drain(escape_default(U'\n'))), "\\n");
  EXPECT_EQ(narrow(drain(escape_unicode(U'a'))), "\\u{61}");
  EXPECT_EQ(narrow(drain(escape_unicode(0x1F600))), "\\u{1f600}");
  EXPECT_EQ(drain(escape_debug(U'\u00E9')), U"\u00E9");
  EXPECT_EQ(narrow(drain(escape_debug(U'\''))), "\\'");
  EXPECT_EQ(narrow(drain(escape_debug(U'"'))), "\\\"");
  // Both ends, and Display of what is left.
  auto e = escape_unicode(U'\u00E9');
  EXPECT_EQ(*e.next(), U'\\');
  EXPECT_EQ(*e.next_back(), U'}');
  EXPECT_EQ(e.len(), 4u);
  EXPECT_EQ(F("{}", e), "u{e9");
  EXPECT_EQ(F("{}", escape_debug(U'\u00E9')), "\u00E9");
  EXPECT_EQ(F("{}", escape_default(U'\t')), "\\t");
}

TEST(StrEscape, DebugOfStr) {
  EXPECT_EQ(F("{:?}", vela::Str("a\"b'")), "\"a\\\"b'\"");
  // A combining mark is escaped only at the start of the text, where it would attach to the
  // opening quote; after the x it stays as is.
  EXPECT_EQ(F("{:?}", vela::Str("\u0301x")), "\"\\u{301}x\"");
  EXPECT_EQ(F("{:?}", vela::Str("x\u0301")), "\"x\\u{301}\"");
  EXPECT_EQ(F("{:?}", vela::Str("h\u00E9llo\n\t\\ \x7F\u200B end")),
            "\"h\u00E9llo\\n\\t\\\\ \\u{7f}\\u{200b} end\"");
  EXPECT_EQ(F("{:?}", vela::Str("")), "\"\"");
  // The explicit length makes the NUL part of the text.
  EXPECT_EQ(F("{:?}", vela::Str("\0", 1)), "\"\\0\"");
  // Long runs go through the block scans; an escape, and a printable non-ASCII character
  // that needs none, at every offset.
  for (size_t at = 0; at < 150; ++at) {
    std::string s(150, 'x');
    s[at] = '"';
    std::string want = "\"" + s.substr(0, at) + "\\\"" + s.substr(at + 1) + "\"";
    EXPECT_EQ(F("{:?}", vela::Str(s.data(), s.size())), want) << at;
    std::string t(150, 'y');
    // Replaces one byte with the two of U+00E9, so the text grows to 151 bytes and the character
    // straddles each block boundary at some offset.
    t.replace(at, 1, "\xC3\xA9");
    EXPECT_EQ(F("{:?}", vela::Str(t.data(), t.size())), "\"" + t + "\"") << at;
  }
}

TEST(StrEscape, TextIterators) {
  // escape_debug: the first character with grapheme-extender escaping, the rest without.
  EXPECT_EQ(F("{}", vela::core::str::escape_debug("\u0301a\u0301'")), "\\u{301}a\u0301\\'");
  EXPECT_EQ(narrow(drain(vela::core::str::escape_default("a\u00E9\n"))), "a\\u{e9}\\n");
  EXPECT_EQ(F("{}", vela::core::str::escape_default("a\u00E9\n\"")), "a\\u{e9}\\n\\\"");
  EXPECT_EQ(F("{}", vela::core::str::escape_unicode("ab")), "\\u{61}\\u{62}");
  // Display after part of the text was taken shows the rest only.
  auto it = vela::core::str::escape_unicode("ab");
  for (int i = 0; i < 3; ++i) (void)it.next();
  EXPECT_EQ(F("{}", it), "61}\\u{62}");
  auto d = vela::core::str::escape_debug("\u0301\u0301");
  // Only the first of the two identical marks is escaped.
  EXPECT_EQ(drain(d), U"\\u{301}\u0301");
}

TEST(StrEscape, LossyDebugOfBytes) {
  // Mixes a complete sequence (C3 A9), a byte that never occurs in UTF-8 (FF), a four-byte
  // sequence cut short by the newline, and a lone continuation byte at the end.
  const vela::u8 bytes[] = {'a', '\'', 0xC3, 0xA9, 0xFF, 'b', 0xF0, 0x9F, 0x98, '\n', 0x9D};
  vela::core::str::lossy::Debug d{vela::Slice<vela::u8>(bytes)};
  // Here the single quote is escaped too, unlike in the Debug form of Str above.
  EXPECT_EQ(F("{:?}", d), "\"a\\'\u00E9\\xFFb\\xF0\\x9F\\x98\\n\\x9D\"");
  vela::core::str::Utf8Chunks chunks{vela::Slice<vela::u8>(bytes)};
  // The first chunk runs up to and includes the invalid FF, shown as 255.
  EXPECT_EQ(F("{:?}", *chunks.next()), "Utf8Chunk { valid: \"a'\u00E9\", invalid: [255] }");
  // Debug of the iterator covers only the bytes after the chunk already taken.
  EXPECT_EQ(F("{:?}", chunks), "Utf8Chunks { source: \"b\\xF0\\x9F\\x98\\n\\x9D\" }");
}

}  // namespace
