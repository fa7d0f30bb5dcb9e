// The searches over the generated property and case tables.
#include "vela/core/unicode/unicode_data.h"

#include <bit>

namespace vela::core::unicode::unicode_data {

namespace {

constexpr u32 PREFIX_MASK = (u32{1} << 21) - 1;

constexpr u32 prefix_sum(u32 header) {
  return header & PREFIX_MASK;
}
constexpr usize offset_index(u32 header) {
  return header >> 21;
}

// Skip search over run headers and one-byte run lengths. The header for `c` is the first whose
// prefix sum (the end of its stretch of code points) lies above `c`; its offsets alternate
// between runs outside the set (even global index) and inside it (odd), starting at the
// previous header's prefix sum. The last offset of a header is never read: its length is
// whatever remains up to the prefix sum.
template <usize N, usize M>
bool skip_search(char32_t c, const u32 (&headers)[N], const u8 (&offsets)[M]) {
  const u32 needle = static_cast<u32>(c);
  usize lo = 0, hi = N;
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (prefix_sum(headers[mid]) <= needle) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // The last prefix sum exceeds U+10FFFF, so only a value that is no character gets here.
  if (lo == N) return false;
  usize i = offset_index(headers[lo]);
  usize end = lo + 1 < N ? offset_index(headers[lo + 1]) : M;
  u32 prev = lo > 0 ? prefix_sum(headers[lo - 1]) : 0;
  u32 total = needle - prev;
  u32 sum = 0;
  for (usize step = i + 1; step < end; ++step) {
    sum += offsets[i];
    if (sum > total) break;
    ++i;
  }
  return (i & 1) != 0;
}

// A bitset word rebuilt from its canonical word: bit 6 inverts, bit 7 shifts right instead of
// rotating left, bits 0-5 give the amount.
constexpr u64 transform_word(u64 word, u8 transform) {
  if (transform & 0x40) word = ~word;
  unsigned amount = transform & 0x3F;
  if (transform & 0x80) return word >> amount;
  return ::std::rotl(word, static_cast<int>(amount));
}

template <usize CHUNKS, usize ROWS, usize CANONICAL, usize MAPPINGS>
bool bitset_search(char32_t c, const u8 (&chunks_map)[CHUNKS], const u8 (&index_chunks)[ROWS][16],
                   const u64 (&canonical)[CANONICAL], const BitsetMapping (&mapping)[MAPPINGS]) {
  const u32 cp = static_cast<u32>(c);
  const usize word_index = cp / 64;
  const usize chunk = word_index / 16;
  if (chunk >= CHUNKS) return false;
  const usize idx = index_chunks[chunks_map[chunk]][word_index % 16];
  u64 word;
  if (idx < CANONICAL) {
    word = canonical[idx];
  } else {
    const BitsetMapping& m = mapping[idx - CANONICAL];
    word = transform_word(canonical[m.canonical], m.transform);
  }
  return ((word >> (cp % 64)) & 1) != 0;
}

constexpr bool is_ascii_letter(char32_t c) {
  return (c | 0x20) >= U'a' && (c | 0x20) <= U'z';
}

}  // namespace

bool alphabetic::lookup_slow(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c);
  return skip_search(c, SHORT_OFFSET_RUNS, OFFSETS);
}

bool case_ignorable::lookup_slow(char32_t c) {
  if (c < 0x80) return c == U'\'' || c == U'.' || c == U':' || c == U'^' || c == U'`';
  return skip_search(c, SHORT_OFFSET_RUNS, OFFSETS);
}

bool cased::lookup_slow(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c);
  return skip_search(c, SHORT_OFFSET_RUNS, OFFSETS);
}

bool grapheme_extend::lookup_slow(char32_t c) {
  return c >= 0x80 && skip_search(c, SHORT_OFFSET_RUNS, OFFSETS);
}

bool n::lookup_slow(char32_t c) {
  if (c < 0x80) return c >= U'0' && c <= U'9';
  return skip_search(c, SHORT_OFFSET_RUNS, OFFSETS);
}

bool lowercase::lookup(char32_t c) {
  if (c < 0xAA) return c >= U'a' && c <= U'z';
  return bitset_search(c, BITSET_CHUNKS_MAP, BITSET_INDEX_CHUNKS, BITSET_CANONICAL, BITSET_MAPPING);
}

bool uppercase::lookup(char32_t c) {
  if (c < 0xC0) return c >= U'A' && c <= U'Z';
  return bitset_search(c, BITSET_CHUNKS_MAP, BITSET_INDEX_CHUNKS, BITSET_CANONICAL, BITSET_MAPPING);
}

bool white_space::lookup(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  switch (static_cast<u32>(c) >> 8) {
    case 0x00:
      return (WHITESPACE_MAP[c & 0xFF] & 1) != 0;
    case 0x16:
      return c == 0x1680;
    case 0x20:
      return (WHITESPACE_MAP[c & 0xFF] & 2) != 0;
    case 0x30:
      return c == 0x3000;
    default:
      return false;
  }
}

namespace conversions {

namespace {

constexpr u32 MULTI_FLAG = u32{1} << 22;

template <usize N, usize ROWS>
CaseChars lookup_mapping(char32_t c, const CaseMappingEntry (&table)[N],
                         const char32_t (&multi)[ROWS][3]) {
  usize lo = 0, hi = N;
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (table[mid].code_point < c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == N || table[lo].code_point != c) return CaseChars{{c, 0, 0}};
  u32 value = table[lo].value;
  if ((value & MULTI_FLAG) == 0) return CaseChars{{static_cast<char32_t>(value), 0, 0}};
  const char32_t(&row)[3] = multi[value & (MULTI_FLAG - 1)];
  return CaseChars{{row[0], row[1], row[2]}};
}

}  // namespace

// The common scripts come from the direct tables. Elsewhere only an Uppercase character can
// have a lowercase mapping and only a Lowercase one an uppercase mapping (the generator checks
// this), so the bitset answers every other character before the pairs are searched.
CaseChars to_lower(char32_t c) {
  if (c < 0x80) return CaseChars{{(c >= U'A' && c <= U'Z') ? (c | 0x20) : c, 0, 0}};
  u32 d = direct_mapping(LOWERCASE_DIRECT, c);
  if (d != NOT_DIRECT && d != 0) return CaseChars{{static_cast<char32_t>(d), 0, 0}};
  if (d == NOT_DIRECT && !uppercase::lookup(c)) return CaseChars{{c, 0, 0}};
  return lookup_mapping(c, LOWERCASE_TABLE, LOWERCASE_TABLE_MULTI);
}

CaseChars to_upper(char32_t c) {
  if (c < 0x80) return CaseChars{{(c >= U'a' && c <= U'z') ? (c & ~char32_t{0x20}) : c, 0, 0}};
  u32 d = direct_mapping(UPPERCASE_DIRECT, c);
  if (d != NOT_DIRECT && d != 0) return CaseChars{{static_cast<char32_t>(d), 0, 0}};
  if (d == NOT_DIRECT && !lowercase::lookup(c)) return CaseChars{{c, 0, 0}};
  return lookup_mapping(c, UPPERCASE_TABLE, UPPERCASE_TABLE_MULTI);
}

}  // namespace conversions

}  // namespace vela::core::unicode::unicode_data
