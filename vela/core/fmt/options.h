// FormattingOptions: the flags word, width and precision that a placeholder hands to a
// formatting function.
#pragma once

#include "vela/types.h"

namespace vela::core::fmt {

// The three alignments a placeholder may ask for. The flags word stores 3 for "not given".
enum class Alignment : u8 { Left = 0, Right = 1, Center = 2 };

namespace flags {
// Layout of the 32-bit flags word, shared with the placeholder records of Arguments.
inline constexpr u32 FILL_MASK = 0x001FFFFF;  // bits 0-20: the fill character
inline constexpr u32 SIGN_PLUS = 1u << 21;
inline constexpr u32 SIGN_MINUS = 1u << 22;
inline constexpr u32 ALTERNATE = 1u << 23;
inline constexpr u32 SIGN_AWARE_ZERO_PAD = 1u << 24;
inline constexpr u32 DEBUG_LOWER_HEX = 1u << 25;
inline constexpr u32 DEBUG_UPPER_HEX = 1u << 26;
inline constexpr u32 WIDTH = 1u << 27;
inline constexpr u32 PRECISION = 1u << 28;
inline constexpr u32 ALIGN_SHIFT = 29;
inline constexpr u32 ALIGN_MASK = 3u << ALIGN_SHIFT;
inline constexpr u32 ALIGN_UNKNOWN = 3u << ALIGN_SHIFT;
inline constexpr u32 ALWAYS_SET = 1u << 31;
// Space fill, no alignment, no flag.
inline constexpr u32 DEFAULT = ALWAYS_SET | ALIGN_UNKNOWN | 0x20;

constexpr u32 with_fill(u32 word, char32_t fill) {
  return (word & ~FILL_MASK) | (static_cast<u32>(fill) & FILL_MASK);
}
constexpr u32 with_align(u32 word, Alignment a) {
  return (word & ~ALIGN_MASK) | (static_cast<u32>(a) << ALIGN_SHIFT);
}
}  // namespace flags

struct FormattingOptions {
  u32 flags = flags::DEFAULT;
  u16 width = 0;      // 0 whenever the WIDTH bit is clear
  u16 precision = 0;  // 0 whenever the PRECISION bit is clear

  friend constexpr bool operator==(const FormattingOptions&, const FormattingOptions&) = default;
};

}  // namespace vela::core::fmt
