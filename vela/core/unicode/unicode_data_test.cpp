/*
 * Tests the Unicode property lookups, the case conversions and the printable test in three ways.
 * Hand-picked characters pin down the edges of ranges, tables and shortcuts. A plain binary search
 * of the pair tables then serves as reference for the faster path through direct tables and
 * bitsets. Last, a text export of the character database is loaded into a Database, and one loop
 * compares it with the lookups, with the character methods built over them and with the case
 * iterators. That last test needs the export on disk and is skipped when it cannot be opened.
 */
#include "vela/core/unicode/unicode_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vela/core/char/methods.h"
#include "vela/core/unicode/printable.h"
#include "vela/core/unicode/tables.h"

namespace {

namespace ud = vela::core::unicode::unicode_data;
namespace cm = vela::core::char_::methods;
using vela::core::unicode::printable::is_printable;
using Chars = ud::conversions::CaseChars;

// Expectations further down depend on this data version, such as the characters listed as first
// assigned in 17.0, so tables generated from another version need those rows looked at too.
TEST(UnicodeData, VersionIs17) {
  constexpr auto v = vela::core::unicode::UNICODE_VERSION;
  EXPECT_EQ(v.major, 17);
  EXPECT_EQ(v.minor, 0);
  EXPECT_EQ(v.update, 0);
}

TEST(UnicodeData, CaseConversionEdgeCases) {
  struct Case {
    char32_t c;
    Chars lower, upper;
  };
  // Each row gives a character, its lowercase and its uppercase, padded with zeros: U+FB03 has no
  // lowercase, so it stays itself, while its uppercase fills all three slots with F, F, I. The
  // neighbours of the ASCII letters matter because case there is switched by bit 0x20 alone: '@'
  // (0x40) would turn into '`' (0x60) if the range test let it through.
  const Case cases[] = {
      {U'A', {U'a', 0, 0}, {U'A', 0, 0}},
      {U'z', {U'z', 0, 0}, {U'Z', 0, 0}},
      {U'@', {U'@', 0, 0}, {U'@', 0, 0}},  // just below 'A'
      {U'[', {U'[', 0, 0}, {U'[', 0, 0}},  // just above 'Z'
      {U'`', {U'`', 0, 0}, {U'`', 0, 0}},
      {U'{', {U'{', 0, 0}, {U'{', 0, 0}},
      {0x0000, {0, 0, 0}, {0, 0, 0}},
      {0x0130, {U'i', 0x0307, 0}, {0x0130, 0, 0}},  // the one lowercase expansion
      {0x00DF, {0x00DF, 0, 0}, {U'S', U'S', 0}},    // first uppercase row
      {0x0149, {0x0149, 0, 0}, {0x02BC, U'N', 0}},
      {0x01F0, {0x01F0, 0, 0}, {U'J', 0x030C, 0}},
      {0x0390, {0x0390, 0, 0}, {0x0399, 0x0308, 0x0301}},
      {0xFB03, {0xFB03, 0, 0}, {U'F', U'F', U'I'}},
      {0x00B5, {0x00B5, 0, 0}, {0x039C, 0, 0}},     // first uppercase entry
      {0x00C0, {0x00E0, 0, 0}, {0x00C0, 0, 0}},     // first lowercase entry
      {0x01C5, {0x01C6, 0, 0}, {0x01C4, 0, 0}},     // titlecase letter maps both ways
      {0x03A3, {0x03C3, 0, 0}, {0x03A3, 0, 0}},     // the sigma rule is the text's, not the table's
      {0x1E921, {0x1E943, 0, 0}, {0x1E921, 0, 0}},  // last lowercase entry
      {0x1E943, {0x1E943, 0, 0}, {0x1E921, 0, 0}},  // last uppercase entry
      {0x4E00, {0x4E00, 0, 0}, {0x4E00, 0, 0}},
      {0x10FFFF, {0x10FFFF, 0, 0}, {0x10FFFF, 0, 0}},
  };
  for (const Case& t : cases) {
    // The two expectations below do not name the character, so the trace adds it to a failure
    // message.
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(t.c));
    EXPECT_EQ(ud::conversions::to_lower(t.c), t.lower);
    EXPECT_EQ(ud::conversions::to_upper(t.c), t.upper);
  }
}

// The mapping a binary search of the pair tables gives, as the tables define it.
template <size_t N, size_t ROWS>
Chars search_pairs(char32_t c, const vela::core::unicode::CaseMappingEntry (&table)[N],
                   const char32_t (&multi)[ROWS][3]) {
  // Relies on the table being sorted by ascending code point, as the binary search in the library
  // does.
  const auto* end = table + N;
  const auto* it =
      std::lower_bound(table, end, c, [](const auto& e, char32_t x) { return e.code_point < x; });
  if (it == end || it->code_point != c) return Chars{{c, 0, 0}};
  // Bit 22 can mark a row number because no character reaches it: 1 << 22 is 0x400000, and the
  // highest code point is 0x10FFFF. With the bit set, the lower 22 bits are the row in `multi`.
  if ((it->value & (1u << 22)) == 0) return Chars{{static_cast<char32_t>(it->value), 0, 0}};
  const auto& row = multi[it->value & ((1u << 22) - 1)];
  return Chars{{row[0], row[1], row[2]}};
}

// The direct tables and the bitset shortcut give every character the pair tables' mapping.
TEST(UnicodeData, EveryCodePointMapsAsThePairTablesSay) {
  // Starts at 0x80 because ASCII is converted by arithmetic, before a direct table or bitset is
  // consulted.
  for (char32_t c = 0x80; c < 0x110000; ++c) {
    // Surrogates are not characters and are left out here; the database test below does walk over
    // them.
    if (c >= 0xD800 && c < 0xE000) continue;
    // ASSERT ends the test at the first mismatch, since one bad table could otherwise report
    // thousands.
    ASSERT_EQ(ud::conversions::to_lower(c), search_pairs(c, ud::conversions::LOWERCASE_TABLE,
                                                         ud::conversions::LOWERCASE_TABLE_MULTI))
        << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(ud::conversions::to_upper(c), search_pairs(c, ud::conversions::UPPERCASE_TABLE,
                                                         ud::conversions::UPPERCASE_TABLE_MULTI))
        << std::hex << static_cast<unsigned>(c);
  }
}

TEST(UnicodeData, PrintableEdgeCases) {
  // Several values pair up with one in the list below to fix both sides of a boundary: U+0020 with
  // U+001F, U+007E with U+007F, U+2A6DF with U+2A6E0, U+E01EF with U+E01F0. U+10000 is the first
  // code point of the second plane, looked up there as offset 0.
  const char32_t printable[] = {U' ',    U'~',    0x00A1,  0x0300,  0x4E00,  0xFFFD,
                                0x10000, 0x2A6DF, 0x2A700, 0xE0100, 0xE01EF, 0x323B0};
  const char32_t unprintable[] = {0x00,    0x1F,    0x7F,    0x80,     0x9F,    0x00A0,  0x00AD,
                                  0x0378,  0x2028,  0xD800,  0xE000,   0xFFFF,  0x1000C, 0x2A6E0,
                                  0x3347A, 0xE0000, 0xE01F0, 0x10FFFF, 0x110000};
  for (char32_t c : printable) EXPECT_TRUE(is_printable(c)) << std::hex << unsigned(c);
  for (char32_t c : unprintable) EXPECT_FALSE(is_printable(c)) << std::hex << unsigned(c);
}

TEST(UnicodeData, PropertyEdgeCases) {
  // White space: the map's two pages and the two stand-alone characters.
  for (char32_t c : {U'\t', U'\r', U' ', char32_t{0x85}, char32_t{0xA0}, char32_t{0x1680},
                     char32_t{0x2000}, char32_t{0x200A}, char32_t{0x2028}, char32_t{0x2029},
                     char32_t{0x202F}, char32_t{0x205F}, char32_t{0x3000}})
    EXPECT_TRUE(ud::white_space::lookup(c)) << std::hex << unsigned(c);
  // These share a page or a low byte with real white space. U+0085 and U+2085 read the same map
  // entry, but the first tests bit 0 and the second bit 1. U+1685 and U+3085 reach the cases for
  // pages 0x16 and 0x30, which accept a single character each.
  for (char32_t c : {U'\x08', U'\x0E', char32_t{0x1F}, char32_t{0x200B}, char32_t{0x2085},
                     char32_t{0x3085}, char32_t{0x1685}, char32_t{0xFEFF}})
    EXPECT_FALSE(ud::white_space::lookup(c)) << std::hex << unsigned(c);

  EXPECT_TRUE(ud::grapheme_extend::lookup(0x0301));
  EXPECT_TRUE(ud::grapheme_extend::lookup(0x0300));
  EXPECT_FALSE(ud::grapheme_extend::lookup(U'A'));
  // Below U+0300 `lookup` answers false without reading a table.
  for (char32_t c = 0; c < 0x300; ++c) ASSERT_FALSE(ud::grapheme_extend::lookup(c));

  // Characters first assigned in 17.0.
  for (char32_t c : {char32_t{0x10940}, char32_t{0x11DB0}, char32_t{0x16EA0}, char32_t{0x323B0}})
    EXPECT_TRUE(ud::alphabetic::lookup(c)) << std::hex << unsigned(c);

  // The shortcut boundaries of the bitset properties.
  EXPECT_TRUE(ud::lowercase::lookup(0xAA));
  // U+00A9 is the last value answered by the ASCII range test; from U+00AA on the bitset decides.
  // For uppercase the same step lies between U+00BF and U+00C0.
  EXPECT_FALSE(ud::lowercase::lookup(0xA9));
  EXPECT_TRUE(ud::lowercase::lookup(0x1E943));
  // A bitset chunk covers 64 * 16 = 1024 code points, so U+1E943 lies in chunk 122 and U+1EC00 is
  // the first code point of chunk 123.
  EXPECT_FALSE(ud::lowercase::lookup(0x1EC00));
  EXPECT_TRUE(ud::uppercase::lookup(0xC0));
  EXPECT_FALSE(ud::uppercase::lookup(0xBF));
  EXPECT_TRUE(ud::uppercase::lookup(0x1F189));
  EXPECT_FALSE(ud::uppercase::lookup(0x1F400));

  // Values that are no character answer false rather than reading past a table.
  for (char32_t c : {char32_t{0x110000}, char32_t{0x1FFFFF}, char32_t{0xFFFFFFFF}}) {
    // 0x1FFFFF equals the 21-bit prefix mask, so no header's sum lies above it and the skip search
    // runs off the end of the headers, where it must return false before indexing them.
    EXPECT_FALSE(ud::alphabetic::lookup(c));
    EXPECT_FALSE(ud::lowercase::lookup(c));
    EXPECT_FALSE(ud::white_space::lookup(c));
  }
}

// ---- Every code point against the Unicode Character Database ---------------------------------
//
// tools/unicode/fetch.sh exports the database to tools/unicode/data/ucd.txt (VELA_UCD_FILE
// names another copy). Without it the test is skipped.

struct Database {
  // Property name to one bit per code point. Indexing with an unknown name creates an empty
  // vector, which the size check in the test relies on.
  std::map<std::string, std::vector<bool>> props;
  std::vector<std::string> category;
  // Only characters with a listed mapping have an entry; `mapping_of` supplies the identity for
  // the others.
  std::map<char32_t, std::vector<char32_t>> lower, upper;
};

// The environment variable wins over the source directory set at build time; without either, the
// path is relative to the working directory.
std::string database_path() {
  if (const char* env = std::getenv("VELA_UCD_FILE")) return env;
#ifdef VELA_SOURCE_DIR
  return std::string(VELA_SOURCE_DIR) + "/tools/unicode/data/ucd.txt";
#else
  return "tools/unicode/data/ucd.txt";
#endif
}

// Reads one record per line: "P name first last" for a property range, "G category first last" for
// a category range, and "L" or "U" with a character and its mapping. Numbers are hexadecimal, so
// "L 130 69 307" stores {0x69, 0x307} for U+0130. Other kinds of line are ignored, and false means
// only that the file did not open.
bool load_database(const std::string& path, Database& db) {
  std::ifstream in(path);
  if (!in) return false;
  db.category.assign(0x110000, "");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "P" || kind == "G") {
      std::string name;
      unsigned first, last;
      fields >> name >> std::hex >> first >> last;
      // `last` is part of the range, so a single character is written with both ends equal.
      for (unsigned c = first; c <= last; ++c) {
        if (kind == "P") {
          auto& bits = db.props[name];
          // Grows the vector at the property's first range; later calls find the size already
          // right and keep the bits set so far.
          bits.resize(0x110000);
          bits[c] = true;
        } else {
          db.category[c] = name;
        }
      }
    } else if (kind == "L" || kind == "U") {
      unsigned c, m;
      // The hex setting stays on the stream, so the mapped characters read by the loop below are
      // parsed as hexadecimal too.
      fields >> std::hex >> c;
      std::vector<char32_t> chars;
      while (fields >> m) chars.push_back(m);
      (kind == "L" ? db.lower : db.upper)[c] = chars;
    }
  }
  return true;
}

std::vector<char32_t> mapping_of(const std::map<char32_t, std::vector<char32_t>>& m, char32_t c) {
  auto it = m.find(c);
  return it == m.end() ? std::vector<char32_t>{c} : it->second;
}

// Drops the zero padding. The first character is kept even when it is zero, because U+0000 maps to
// itself and must give {0}, not an empty list.
std::vector<char32_t> chars_of(const Chars& m) {
  std::vector<char32_t> out{m.chars[0]};
  for (int i = 1; i < 3 && m.chars[i] != 0; ++i) out.push_back(m.chars[i]);
  return out;
}

TEST(UnicodeDataFile, EveryCodePointMatchesTheDatabase) {
  const std::string path = database_path();
  Database db;
  if (!load_database(path, db)) GTEST_SKIP() << path << " is absent (tools/unicode/fetch.sh)";
  // Must come before the main loop, which indexes these vectors by code point without a bounds
  // check.
  for (const char* p : {"Alphabetic", "Case_Ignorable", "Cased", "Grapheme_Extend", "Lowercase",
                        "Uppercase", "White_Space"})
    ASSERT_EQ(db.props[p].size(), 0x110000u) << p << " missing from " << path;

  int failures = 0;
  // Generic parameters let one lambda compare both bools and character lists. It counts all
  // mismatches but reports only the first 20; the final expectation on `failures` shows the total.
  auto check = [&](const char* what, char32_t c, auto got, auto expected) {
    if (got == expected) return;
    ++failures;
    if (failures <= 20)
      ADD_FAILURE() << what << " of U+" << std::hex << std::uppercase << static_cast<unsigned>(c)
                    << " is wrong";
  };

  for (char32_t c = 0; c < 0x110000; ++c) {
    const std::string& gc = db.category[c];
    const bool numeric = gc[0] == 'N';
    // The space has category Zs like other separators, yet is shown as itself, hence the
    // exception.
    const bool unprintable = c != U' ' && (gc[0] == 'C' || gc[0] == 'Z');
    check("Alphabetic", c, ud::alphabetic::lookup(c), bool(db.props["Alphabetic"][c]));
    // The slow variants are called directly because the shortcuts in `lookup` hide part of the
    // table: for Grapheme_Extend, U+0080 to U+02FF are searched only this way.
    check("Alphabetic (slow)", c, ud::alphabetic::lookup_slow(c), bool(db.props["Alphabetic"][c]));
    check("Case_Ignorable", c, ud::case_ignorable::lookup(c), bool(db.props["Case_Ignorable"][c]));
    check("Case_Ignorable (slow)", c, ud::case_ignorable::lookup_slow(c),
          bool(db.props["Case_Ignorable"][c]));
    check("Cased", c, ud::cased::lookup(c), bool(db.props["Cased"][c]));
    check("Cased (slow)", c, ud::cased::lookup_slow(c), bool(db.props["Cased"][c]));
    check("Grapheme_Extend", c, ud::grapheme_extend::lookup(c),
          bool(db.props["Grapheme_Extend"][c]));
    check("Grapheme_Extend (slow)", c, ud::grapheme_extend::lookup_slow(c),
          bool(db.props["Grapheme_Extend"][c]));
    check("N", c, ud::n::lookup(c), numeric);
    check("N (slow)", c, ud::n::lookup_slow(c), numeric);
    check("Lowercase", c, ud::lowercase::lookup(c), bool(db.props["Lowercase"][c]));
    check("Uppercase", c, ud::uppercase::lookup(c), bool(db.props["Uppercase"][c]));
    check("White_Space", c, ud::white_space::lookup(c), bool(db.props["White_Space"][c]));
    check("printable", c, is_printable(c), !unprintable);

    const std::vector<char32_t> lower = mapping_of(db.lower, c);
    const std::vector<char32_t> upper = mapping_of(db.upper, c);
    check("to_lower", c, chars_of(ud::conversions::to_lower(c)), lower);
    check("to_upper", c, chars_of(ud::conversions::to_upper(c)), upper);

    check("is_alphabetic", c, cm::is_alphabetic(c), bool(db.props["Alphabetic"][c]));
    check("is_lowercase", c, cm::is_lowercase(c), bool(db.props["Lowercase"][c]));
    check("is_uppercase", c, cm::is_uppercase(c), bool(db.props["Uppercase"][c]));
    check("is_whitespace", c, cm::is_whitespace(c), bool(db.props["White_Space"][c]));
    check("is_numeric", c, cm::is_numeric(c), numeric);
    check("is_alphanumeric", c, cm::is_alphanumeric(c), bool(db.props["Alphabetic"][c]) || numeric);
    check("is_control", c, cm::is_control(c), gc == "Cc");
    check("is_grapheme_extended", c, cm::is_grapheme_extended(c),
          bool(db.props["Grapheme_Extend"][c]));

    // The iterators, taken from the front and from the back.
    std::vector<char32_t> forward, backward;
    auto lo = cm::to_lowercase(c);
    for (auto x = lo.next(); x.is_some(); x = lo.next()) forward.push_back(*x);
    auto up = cm::to_uppercase(c);
    // Characters arrive last first, so each is put at the front to restore the order: U+FB03
    // yields I, F, F and is rebuilt as F, F, I.
    for (auto x = up.next_back(); x.is_some(); x = up.next_back())
      backward.insert(backward.begin(), *x);
    check("to_lowercase iterator", c, forward, lower);
    check("to_uppercase iterator (backwards)", c, backward, upper);
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
