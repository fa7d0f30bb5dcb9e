#include "vela/alloc/str/case_conversion.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "vela/core/char/methods.h"

namespace {

namespace cm = vela::core::char_::methods;
using vela::Str;

std::string lower(const std::string& s) {
  auto out = vela::alloc::str::to_lowercase(Str(s.data(), s.size()));
  return std::string(out.data(), out.len());
}
std::string upper(const std::string& s) {
  auto out = vela::alloc::str::to_uppercase(Str(s.data(), s.size()));
  return std::string(out.data(), out.len());
}

void append_utf8(std::string& out, char32_t c) {
  vela::u8 buf[4];
  vela::usize n = vela::core::char_::encode_utf8(c, buf);
  out.append(reinterpret_cast<const char*>(buf), n);
}

TEST(StrCaseConversion, FinalSigma) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"ΣΑΣ", "σας"},  // nothing cased before the first; nothing after the last
      {"Σ", "σ"},      // a lone sigma is not word-final
      {"ΣΣ", "σς"},
      {"ΑΣ", "ας"},
      {"ΑΣΑ", "ασα"},            // cased after: not final
      {"ΑΣ Α", "ας α"},          // a space ends the word
      {"ΑΣ.", "ας."},            // '.' is case-ignorable and then the text ends
      {"ΑΣ'Α", "ασ'α"},          // skipping the case-ignorable apostrophe finds a cased letter
      {"Α'Σ", "α'ς"},            // ... and the same looking backwards
      {"'Σ", "'σ"},              // only case-ignorable characters before
      {"1Σ", "1σ"},              // a digit is not cased
      {"ΑΣ\u0301", "ας\u0301"},  // a combining mark after is skipped
      {"aΣ", "aς"},              // an ASCII letter is cased
      {"ABCDEFGHIJKLMNOPΣ", "abcdefghijklmnopς"},  // the cased letter is in an ASCII block
      {"ΌΣΟΣ ΚΌΣΜΟΣ", "όσος κόσμος"},
  };
  for (const Case& t : cases) EXPECT_EQ(lower(t.in), t.out) << t.in;
}

TEST(StrCaseConversion, MultiCharacterMappings) {
  EXPECT_EQ(lower("İ"), "i\u0307");
  EXPECT_EQ(lower("AİB"), "ai\u0307b");
  EXPECT_EQ(upper("ß"), "SS");
  EXPECT_EQ(upper("straße"), "STRASSE");
  EXPECT_EQ(upper("ŉ"), "ʼN");
  EXPECT_EQ(upper("ﬃ"), "FFI");
  EXPECT_EQ(upper("ΐ"), "\u0399\u0308\u0301");
  EXPECT_EQ(lower(""), "");
  EXPECT_EQ(upper(""), "");
  EXPECT_EQ(upper("σας"), "ΣΑΣ");
  EXPECT_EQ(lower("ǅ"), "ǆ");
  EXPECT_EQ(upper("ǅ"), "Ǆ");
  EXPECT_EQ(lower(std::string("A\0B", 3)), std::string("a\0b", 3));
}

// Every ASCII byte in every position of the 16-byte blocks.
TEST(StrCaseConversion, AsciiBlocksConvertEveryByte) {
  for (int shift = 0; shift < 16; ++shift) {
    std::string s;
    for (int i = 0; i < 128 + shift; ++i) s.push_back(static_cast<char>((i + shift) & 0x7F));
    std::string lo = s, up = s;
    for (char& c : lo) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower(s), lo) << shift;
    EXPECT_EQ(upper(s), up) << shift;
  }
}

// The block path and the per-character path must agree wherever the first non-ASCII character
// falls: texts of random ASCII with a few non-ASCII characters, compared with the characters'
// own mappings (no capital sigma, whose rule is contextual).
TEST(StrCaseConversion, AgreesWithPerCharacterMappings) {
  std::mt19937 rng(12345);
  const char32_t extra[] = {0xC0,    0xDF,    0x130,  0x3A9,  0x3C9, 0x1E9E,
                            0x10400, 0x1E921, 0xFB03, 0x4E00, 0x0301};
  for (int round = 0; round < 2000; ++round) {
    std::u32string chars;
    const int len = static_cast<int>(rng() % 48);
    for (int i = 0; i < len; ++i) {
      if (rng() % 8 == 0) {
        chars.push_back(extra[rng() % std::size(extra)]);
      } else {
        chars.push_back(static_cast<char32_t>(rng() % 0x80));
      }
    }
    std::string in, lo, up;
    for (char32_t c : chars) {
      append_utf8(in, c);
      for (char32_t m : cm::to_lowercase(c)) append_utf8(lo, m);
      for (char32_t m : cm::to_uppercase(c)) append_utf8(up, m);
    }
    ASSERT_EQ(lower(in), lo) << "round " << round;
    ASSERT_EQ(upper(in), up) << "round " << round;
  }
}

}  // namespace
