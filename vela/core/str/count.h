// Character counting: the number of bytes of a text that are not continuation bytes.
#pragma once

#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::str::count {

// Byte-at-a-time count, used for short texts and unaligned edges.
usize char_count_general_case(const u8* bytes, usize len);
// Word-at-a-time count for texts of 32 bytes and more.
usize do_count_chars(Str s);

// The number of characters of `s`.
inline usize count_chars(Str s) {
  // Below four words the setup of the word loop costs more than it saves.
  if (s.len() < sizeof(usize) * 4) return char_count_general_case(s.bytes(), s.len());
  return do_count_chars(s);
}

}  // namespace vela::core::str::count
