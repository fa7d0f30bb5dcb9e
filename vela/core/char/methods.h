// The methods of the character primitive (a char32_t holding a Unicode scalar value).
//
// C++ gives char32_t no members, so the methods are free functions that take the character
// first: `char_::methods::is_alphabetic(c)`. The Unicode classifications answer ASCII inline
// and consult the generated tables for the rest.
#pragma once

#include "vela/core/char/case_mapping.h"
#include "vela/core/unicode/unicode_data.h"
#include "vela/types.h"

namespace vela::core::char_::methods {

// ---- Unicode properties ----------------------------------------------------------------------

// The Alphabetic property.
inline bool is_alphabetic(char32_t c) {
  return unicode::unicode_data::alphabetic::lookup(c);
}

// The Lowercase property.
inline bool is_lowercase(char32_t c) {
  if (c < 0x80) return c >= U'a' && c <= U'z';
  return unicode::unicode_data::lowercase::lookup(c);
}

// The Uppercase property.
inline bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z';
  return unicode::unicode_data::uppercase::lookup(c);
}

// The White_Space property.
inline bool is_whitespace(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return unicode::unicode_data::white_space::lookup(c);
}

// General category N: decimal digits, letter numbers and other numbers.
inline bool is_numeric(char32_t c) {
  return unicode::unicode_data::n::lookup(c);
}

// Alphabetic or numeric.
inline bool is_alphanumeric(char32_t c) {
  return is_alphabetic(c) || is_numeric(c);
}

// General category Cc: U+0000-U+001F and U+007F-U+009F.
inline bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// The Grapheme_Extend property: characters that join the preceding one in a grapheme
// cluster. Debug escaping escapes them when they would otherwise attach to a quote.
inline bool is_grapheme_extended(char32_t c) {
  return unicode::unicode_data::grapheme_extend::lookup(c);
}

// The Cased property.
inline bool is_cased(char32_t c) {
  return unicode::unicode_data::cased::lookup(c);
}

// The Case_Ignorable property.
inline bool is_case_ignorable(char32_t c) {
  return unicode::unicode_data::case_ignorable::lookup(c);
}

// ---- Case mapping ----------------------------------------------------------------------------

// The full lowercase mapping: one to three characters.
inline ToLowercase to_lowercase(char32_t c) {
  return ToLowercase(CaseMappingIter(unicode::unicode_data::conversions::to_lower(c)));
}

// The full uppercase mapping: one to three characters.
inline ToUppercase to_uppercase(char32_t c) {
  return ToUppercase(CaseMappingIter(unicode::unicode_data::conversions::to_upper(c)));
}

// ---- ASCII -----------------------------------------------------------------------------------

constexpr bool is_ascii(char32_t c) {
  return c < 0x80;
}
constexpr bool is_ascii_uppercase(char32_t c) {
  return c >= U'A' && c <= U'Z';
}
constexpr bool is_ascii_lowercase(char32_t c) {
  return c >= U'a' && c <= U'z';
}
constexpr bool is_ascii_alphabetic(char32_t c) {
  return is_ascii_uppercase(c) || is_ascii_lowercase(c);
}
constexpr bool is_ascii_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
constexpr bool is_ascii_alphanumeric(char32_t c) {
  return is_ascii_alphabetic(c) || is_ascii_digit(c);
}
constexpr bool is_ascii_hexdigit(char32_t c) {
  return is_ascii_digit(c) || ((c | 0x20) >= U'a' && (c | 0x20) <= U'f');
}
// ! " # $ % & ' ( ) * + , - . / : ; < = > ? @ [ \ ] ^ _ ` { | } ~
constexpr bool is_ascii_punctuation(char32_t c) {
  return (c >= U'!' && c <= U'/') || (c >= U':' && c <= U'@') || (c >= U'[' && c <= U'`') ||
         (c >= U'{' && c <= U'~');
}
// U+0021 '!' to U+007E '~'.
constexpr bool is_ascii_graphic(char32_t c) {
  return c >= U'!' && c <= U'~';
}
// Space, horizontal tab, line feed, form feed and carriage return (not vertical tab).
constexpr bool is_ascii_whitespace(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == 0x0C || c == U'\r';
}
constexpr bool is_ascii_control(char32_t c) {
  return c < 0x20 || c == 0x7F;
}

constexpr char32_t to_ascii_uppercase(char32_t c) {
  return is_ascii_lowercase(c) ? (c & ~char32_t{0x20}) : c;
}
constexpr char32_t to_ascii_lowercase(char32_t c) {
  return is_ascii_uppercase(c) ? (c | 0x20) : c;
}
constexpr bool eq_ignore_ascii_case(char32_t a, char32_t b) {
  return to_ascii_lowercase(a) == to_ascii_lowercase(b);
}

}  // namespace vela::core::char_::methods
