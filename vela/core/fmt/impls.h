// Display and Debug of the simple types: text, booleans, characters, the unit value and the
// formatting error itself.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::fmt {

template <>
struct Display<Str> {
  static Result fmt(const Str& s, Formatter& f) { return f.pad(s); }
};

// C strings and character arrays (string literals passed straight to the front end) display
// as their text up to the first NUL.
template <>
struct Display<const char*> {
  static Result fmt(const char* const& s, Formatter& f) { return f.pad(Str(s)); }
};
template <>
struct Display<char*> {
  static Result fmt(char* const& s, Formatter& f) { return f.pad(Str(s)); }
};
template <usize N>
struct Display<char[N]> {
  static Result fmt(const char (&s)[N], Formatter& f) {
    usize len = 0;
    while (len < N && s[len] != '\0') ++len;
    return f.pad(Str(s, len));
  }
};

template <>
struct Display<bool> {
  static Result fmt(const bool& b, Formatter& f);
};
template <>
struct Debug<bool> {
  static Result fmt(const bool& b, Formatter& f) { return Display<bool>::fmt(b, f); }
};

// A character: written as is when neither width nor precision is given, otherwise padded
// as the text of its UTF-8 encoding (so a precision of 0 writes nothing).
template <>
struct Display<char32_t> {
  static Result fmt(const char32_t& c, Formatter& f);
};

// Debug of text and of characters: quoted, with escapes (defined with the escape rules in
// core/str/debug.cpp and core/char/escape.cpp). Declared here with the other primitives so that
// every translation unit sees the same traits for Str and char32_t.
template <>
struct Debug<Str> {
  static Result fmt(const Str& s, Formatter& f);
};
template <>
struct Debug<char32_t> {
  static Result fmt(const char32_t& c, Formatter& f);
};

template <>
struct Debug<Unit> {
  static Result fmt(const Unit& u, Formatter& f);
};

// "an error occurred when formatting an argument"
template <>
struct Display<Error> {
  static Result fmt(const Error& e, Formatter& f);
};
// "Error"
template <>
struct Debug<Error> {
  static Result fmt(const Error& e, Formatter& f);
};

}  // namespace vela::core::fmt
