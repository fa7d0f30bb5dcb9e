// Unicode property lookups and single-character case conversion.
//
// Every property module answers for every code point. ASCII is decided here before any table
// is read (the tables hold only the code points from U+0080 on), and each module has the
// shortcut that its data allows: a range below which, or above which, nothing is in the set.
// `lookup_slow` is the table search of the skip-search properties with the ASCII answer but
// without the other shortcuts.
#pragma once

#include "vela/core/unicode/tables.h"
#include "vela/types.h"

namespace vela::core::unicode::unicode_data {

namespace alphabetic {
bool lookup_slow(char32_t c);
inline bool lookup(char32_t c) {
  if (c < 0x80) return ((c | 0x20) >= U'a') && ((c | 0x20) <= U'z');
  return lookup_slow(c);
}
}  // namespace alphabetic

namespace case_ignorable {
bool lookup_slow(char32_t c);
inline bool lookup(char32_t c) {
  if (c < 0xA8) return c == U'\'' || c == U'.' || c == U':' || c == U'^' || c == U'`';
  return lookup_slow(c);
}
}  // namespace case_ignorable

namespace cased {
bool lookup_slow(char32_t c);
inline bool lookup(char32_t c) {
  if (c < 0xAA) return ((c | 0x20) >= U'a') && ((c | 0x20) <= U'z');
  return lookup_slow(c);
}
}  // namespace cased

namespace grapheme_extend {
bool lookup_slow(char32_t c);
inline bool lookup(char32_t c) {
  return c >= 0x300 && lookup_slow(c);
}
}  // namespace grapheme_extend

namespace n {
bool lookup_slow(char32_t c);
inline bool lookup(char32_t c) {
  if (c < 0x80) return c >= U'0' && c <= U'9';
  return lookup_slow(c);
}
}  // namespace n

namespace lowercase {
bool lookup(char32_t c);
}  // namespace lowercase

namespace uppercase {
bool lookup(char32_t c);
}  // namespace uppercase

namespace white_space {
bool lookup(char32_t c);
}  // namespace white_space

namespace conversions {

// The one to three characters of a case mapping, padded with U+0000.
struct CaseChars {
  char32_t chars[3];
  friend constexpr bool operator==(const CaseChars&, const CaseChars&) = default;
};

// The full lowercase mapping of `c`; a character without one maps to itself.
CaseChars to_lower(char32_t c);
// The full uppercase mapping of `c`; a character without one maps to itself.
CaseChars to_upper(char32_t c);

// What a direct table (LOWERCASE_DIRECT, UPPERCASE_DIRECT) says of `c`: its single mapping
// (`c` itself when it has none), 0 for a three-character result, NOT_DIRECT outside the
// tables' ranges.
inline constexpr u32 NOT_DIRECT = ~u32{0};
inline u32 direct_mapping(const u16* table, char32_t c) {
  u32 cp = static_cast<u32>(c);
  if (cp - DIRECT_RANGE0_START < DIRECT_RANGE0_END - DIRECT_RANGE0_START)
    return table[cp - DIRECT_RANGE0_START];
  if (cp - DIRECT_RANGE1_START < DIRECT_RANGE1_END - DIRECT_RANGE1_START)
    return table[(DIRECT_RANGE0_END - DIRECT_RANGE0_START) + (cp - DIRECT_RANGE1_START)];
  return NOT_DIRECT;
}

}  // namespace conversions

}  // namespace vela::core::unicode::unicode_data
