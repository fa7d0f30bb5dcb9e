// The source position of a panic site: file, line and column, 24 bytes in that order.
//
// Compiled code emits these as static records; C++ callers get one for their call site from
// `Location::caller()` used as a default argument.
#pragma once

#if !defined(__clang__)
#include <source_location>
#endif

#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::panic::location {

struct Location {
  Str file;
  u32 line;
  u32 col;

  // The position of the expression that called the function whose default argument this is:
  // `void f(const Location& loc = Location::caller())` records where f was called from. (Not
  // consteval: an immediate call in a default argument would be evaluated where the default
  // argument is written, not where it is used.)
#if defined(__clang__)
  static constexpr Location caller(const char* file = __builtin_FILE(), u32 line = __builtin_LINE(),
                                   u32 col = __builtin_COLUMN()) {
    return Location{Str(file), line, col};
  }
#else
  static constexpr Location caller(
      ::std::source_location here = ::std::source_location::current()) {
    return Location{Str(here.file_name()), here.line(), here.column()};
  }
#endif

  constexpr Str file_name() const {
    return file;
  }
  constexpr u32 line_number() const {
    return line;
  }
  constexpr u32 column() const {
    return col;
  }

  friend constexpr bool operator==(const Location& a, const Location& b) {
    return a.file == b.file && a.line == b.line && a.col == b.col;
  }
  // File names bytewise (shorter prefix first), then line, then column.
  friend constexpr bool operator<(const Location& a, const Location& b) {
    if (int c = a.file.compare(b.file); c != 0) return c < 0;
    if (a.line != b.line) return a.line < b.line;
    return a.col < b.col;
  }
  friend constexpr bool operator>(const Location& a, const Location& b) {
    return b < a;
  }
  friend constexpr bool operator<=(const Location& a, const Location& b) {
    return !(b < a);
  }
  friend constexpr bool operator>=(const Location& a, const Location& b) {
    return !(a < b);
  }
};
static_assert(sizeof(Location) == 24);

}  // namespace vela::core::panic::location

// Declared without the formatting headers, so that Option and Result can include this one.
namespace vela::core::result {
template <class T, class E>
class Result;
}
namespace vela::core::fmt {
struct Error;
class Formatter;
template <class T>
struct Display;
// "{file}:{line}:{column}"
template <>
struct Display<panic::location::Location> {
  static result::Result<Unit, Error> fmt(const panic::location::Location& loc, Formatter& f);
};
template <class T>
struct Debug;
// Location { file: "...", line: N, column: N }
template <>
struct Debug<panic::location::Location> {
  static result::Result<Unit, Error> fmt(const panic::location::Location& loc, Formatter& f);
};
}  // namespace vela::core::fmt

namespace vela::core::panic {
using location::Location;
}

namespace vela {
using core::panic::location::Location;
}
