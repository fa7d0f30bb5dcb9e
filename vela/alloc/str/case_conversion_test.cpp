#include "vela/alloc/str/case_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "vela/core/char/methods.h"
#include "vela/core/unicode/tables.h"
#include "vela/core/unicode/unicode_data.h"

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

// The mapping of one character by a search of the pair tables, as the tables define it (ASCII,
// which they leave out, by the case bit).
template <size_t N, size_t ROWS>
void append_reference(std::string& out, char32_t c,
                      const vela::core::unicode::CaseMappingEntry (&table)[N],
                      const char32_t (&multi)[ROWS][3]) {
  if (c < 0x80) {
    bool lower = &table[0] == &vela::core::unicode::unicode_data::conversions::LOWERCASE_TABLE[0];
    if (lower ? (c >= U'A' && c <= U'Z') : (c >= U'a' && c <= U'z')) c ^= 0x20;
    append_utf8(out, c);
    return;
  }
  const auto* it = std::lower_bound(table, table + N, c,
                                    [](const auto& e, char32_t x) { return e.code_point < x; });
  if (it == table + N || it->code_point != c) {
    append_utf8(out, c);
  } else if ((it->value & (1u << 22)) == 0) {
    append_utf8(out, static_cast<char32_t>(it->value));
  } else {
    for (char32_t m : multi[it->value & ((1u << 22) - 1)]) {
      if (m != 0) append_utf8(out, m);
    }
  }
}

// Whole texts of characters from the direct tables' scripts, the rest of the planes and ASCII,
// with capital sigmas among them, against the pair tables and the sigma rule spelled out.
TEST(StrCaseConversion, WholeTextsMapAsThePairTablesSay) {
  namespace conv = vela::core::unicode::unicode_data::conversions;
  namespace ud = vela::core::unicode::unicode_data;
  std::mt19937 rng(777);
  auto pick = [&]() -> char32_t {
    switch (rng() % 6) {
      case 0:
        return static_cast<char32_t>(rng() % 0x80);
      case 1:
        return 0x3A3;
      case 2:
        return static_cast<char32_t>(0x1E00 + rng() % 0x200);
      case 3: {
        char32_t c;
        do c = static_cast<char32_t>(rng() % 0x110000);
        while (c >= 0xD800 && c < 0xE000);
        return c;
      }
      default:
        return static_cast<char32_t>(0x80 + rng() % 0x780);
    }
  };
  for (int round = 0; round < 3000; ++round) {
    std::u32string chars;
    const int len = static_cast<int>(rng() % 64);
    for (int i = 0; i < len; ++i) chars.push_back(pick());
    std::string in, lo, up;
    for (size_t i = 0; i < chars.size(); ++i) {
      char32_t c = chars[i];
      append_utf8(in, c);
      append_reference(up, c, conv::UPPERCASE_TABLE, conv::UPPERCASE_TABLE_MULTI);
      if (c != 0x3A3) {
        append_reference(lo, c, conv::LOWERCASE_TABLE, conv::LOWERCASE_TABLE_MULTI);
        continue;
      }
      // Word-final: a cased character before and none after, case-ignorable ones skipped.
      bool before = false, after = false;
      for (size_t j = i; j-- > 0;) {
        if (!ud::case_ignorable::lookup(chars[j])) {
          before = ud::cased::lookup(chars[j]);
          break;
        }
      }
      for (size_t j = i + 1; j < chars.size(); ++j) {
        if (!ud::case_ignorable::lookup(chars[j])) {
          after = ud::cased::lookup(chars[j]);
          break;
        }
      }
      append_utf8(lo, before && !after ? 0x3C2 : 0x3C3);
    }
    ASSERT_EQ(lower(in), lo) << "round " << round;
    ASSERT_EQ(upper(in), up) << "round " << round;
  }
}

}  // namespace
