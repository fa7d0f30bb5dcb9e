// The record types of the generated Unicode tables (tables.h).
#pragma once

#include "vela/types.h"

namespace vela::core::unicode {

// A version of the Unicode Character Database.
struct UnicodeVersion {
  u8 major;
  u8 minor;
  u8 update;
};

// A bitset word that is not stored whole: canonical word `canonical`, transformed by
// `transform` (bit 6: invert; bit 7: shift right, otherwise rotate left; by bits 0-5).
struct BitsetMapping {
  u8 canonical;
  u8 transform;
};

// One entry of a case-conversion table: `value` is the single mapped character, or, with
// bit 22 set, the row of a three-character result in the table's multi-character companion.
struct CaseMappingEntry {
  char32_t code_point;
  u32 value;
};

// `count` singleton low bytes of the printable tables that share the upper byte `upper`.
struct SingletonGroup {
  u8 upper;
  u8 count;
};

// The code points [start, end).
struct CodePointRange {
  u32 start;
  u32 end;
};

}  // namespace vela::core::unicode
