#include "vela/core/char/case_mapping.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "vela/core/char/methods.h"
#include "vela/format.h"

namespace {

namespace cm = vela::core::char_::methods;

std::vector<char32_t> drain_front(auto it) {
  std::vector<char32_t> out;
  for (auto c = it.next(); c.is_some(); c = it.next()) out.push_back(*c);
  return out;
}

TEST(CharCaseMapping, YieldsOneToThreeCharactersFromEitherEnd) {
  EXPECT_EQ(drain_front(cm::to_lowercase(U'A')), (std::vector<char32_t>{U'a'}));
  EXPECT_EQ(drain_front(cm::to_lowercase(U'\0')), (std::vector<char32_t>{U'\0'}));
  EXPECT_EQ(drain_front(cm::to_lowercase(0x0130)), (std::vector<char32_t>{U'i', 0x0307}));
  EXPECT_EQ(drain_front(cm::to_uppercase(0x00DF)), (std::vector<char32_t>{U'S', U'S'}));
  EXPECT_EQ(drain_front(cm::to_uppercase(0x0390)), (std::vector<char32_t>{0x0399, 0x0308, 0x0301}));

  // ΐ uppercases to three characters: take from both ends and meet in the middle.
  auto it = cm::to_uppercase(0x0390);
  EXPECT_EQ(it.len(), 3u);
  EXPECT_EQ(*it.next_back(), char32_t{0x0301});
  EXPECT_EQ(it.len(), 2u);
  EXPECT_EQ(*it.next(), char32_t{0x0399});
  EXPECT_EQ(*it.next_back(), char32_t{0x0308});
  EXPECT_TRUE(it.is_empty());
  EXPECT_TRUE(it.next().is_none());
  EXPECT_TRUE(it.next_back().is_none());
  EXPECT_EQ(it.len(), 0u);
}

TEST(CharCaseMapping, RangeForVisitsWhatIsLeft) {
  auto it = cm::to_uppercase(0xFB03);  // ﬃ -> FFI
  std::vector<char32_t> all(it.begin(), it.end());
  EXPECT_EQ(all, (std::vector<char32_t>{U'F', U'F', U'I'}));
  (void)it.next();
  std::vector<char32_t> rest;
  for (char32_t c : it) rest.push_back(c);
  EXPECT_EQ(rest, (std::vector<char32_t>{U'F', U'I'}));
}

TEST(CharCaseMapping, EqualityComparesRemainingCharacters) {
  auto a = cm::to_uppercase(0x00DF);  // SS
  auto b = cm::to_uppercase(0x00DF);
  EXPECT_EQ(a, b);
  (void)a.next();
  EXPECT_NE(a, b);
  (void)b.next_back();
  EXPECT_EQ(a, b);  // both have one 'S' left
}

TEST(CharCaseMapping, DisplayWritesWhatIsLeft) {
  auto it = cm::to_uppercase(0x00DF);
  EXPECT_EQ(vela::format("[{}]", it), "[SS]");
  (void)it.next();
  EXPECT_EQ(vela::format("[{}]", it), "[S]");
  EXPECT_EQ(vela::format("{}{}", cm::to_lowercase(0x0130), cm::to_lowercase(U'Q')), "i\u0307q");
}

// The ASCII classifications against the C library's, in the C locale, over all of ASCII.
TEST(CharMethods, AsciiClassificationMatchesCLocale) {
  for (int b = 0; b < 0x80; ++b) {
    char32_t c = static_cast<char32_t>(b);
    SCOPED_TRACE(b);
    EXPECT_EQ(cm::is_ascii_alphabetic(c), std::isalpha(b) != 0);
    EXPECT_EQ(cm::is_ascii_uppercase(c), std::isupper(b) != 0);
    EXPECT_EQ(cm::is_ascii_lowercase(c), std::islower(b) != 0);
    EXPECT_EQ(cm::is_ascii_digit(c), std::isdigit(b) != 0);
    EXPECT_EQ(cm::is_ascii_alphanumeric(c), std::isalnum(b) != 0);
    EXPECT_EQ(cm::is_ascii_hexdigit(c), std::isxdigit(b) != 0);
    EXPECT_EQ(cm::is_ascii_punctuation(c), std::ispunct(b) != 0);
    EXPECT_EQ(cm::is_ascii_graphic(c), std::isgraph(b) != 0);
    EXPECT_EQ(cm::is_ascii_control(c), std::iscntrl(b) != 0);
    // Unlike isspace, vertical tab is not ASCII white space.
    EXPECT_EQ(cm::is_ascii_whitespace(c), b != 0x0B && std::isspace(b) != 0);
    EXPECT_EQ(cm::to_ascii_uppercase(c), static_cast<char32_t>(std::toupper(b)));
    EXPECT_EQ(cm::to_ascii_lowercase(c), static_cast<char32_t>(std::tolower(b)));
    EXPECT_TRUE(cm::is_ascii(c));
  }
  // Letters outside ASCII are none of these and are not changed.
  for (char32_t c : {char32_t{0xC0}, char32_t{0xE0}, char32_t{0x130}, char32_t{0x1D400}}) {
    EXPECT_FALSE(cm::is_ascii(c));
    EXPECT_FALSE(cm::is_ascii_alphabetic(c));
    EXPECT_FALSE(cm::is_ascii_graphic(c));
    EXPECT_EQ(cm::to_ascii_uppercase(c), c);
    EXPECT_EQ(cm::to_ascii_lowercase(c), c);
  }
  EXPECT_TRUE(cm::eq_ignore_ascii_case(U'q', U'Q'));
  EXPECT_FALSE(cm::eq_ignore_ascii_case(U'@', U'`'));  // differ only in bit 0x20
  EXPECT_FALSE(cm::eq_ignore_ascii_case(0xE0, 0xC0));
}

TEST(CharMethods, UnicodeClassificationSamples) {
  EXPECT_TRUE(cm::is_alphabetic(0x00AA));
  EXPECT_TRUE(cm::is_alphabetic(0x4E00));
  EXPECT_FALSE(cm::is_alphabetic(U'1'));
  EXPECT_TRUE(cm::is_numeric(0x00B2));   // superscript two (No)
  EXPECT_TRUE(cm::is_numeric(0x2164));   // Roman numeral five (Nl)
  EXPECT_FALSE(cm::is_numeric(0x4E00));  // a CJK ideograph with a numeric value is Lo
  EXPECT_TRUE(cm::is_alphanumeric(0x0661));
  EXPECT_TRUE(cm::is_whitespace(0x0085));
  EXPECT_TRUE(cm::is_whitespace(0x3000));
  EXPECT_FALSE(cm::is_whitespace(0x200B));
  EXPECT_TRUE(cm::is_control(0x7F));
  EXPECT_TRUE(cm::is_control(0x9F));
  EXPECT_FALSE(cm::is_control(0xA0));
  EXPECT_FALSE(cm::is_control(0x200E));  // a format character, not a control
  EXPECT_TRUE(cm::is_lowercase(0x00DF));
  EXPECT_TRUE(cm::is_uppercase(0x1D400));
  EXPECT_FALSE(cm::is_lowercase(0x01C5));  // titlecase is neither
  EXPECT_FALSE(cm::is_uppercase(0x01C5));
}

}  // namespace
