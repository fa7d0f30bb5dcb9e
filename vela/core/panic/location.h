#pragma once
#if !defined(__clang__)
#include <source_location>
#endif
#include "vela/str.h"
#include "vela/types.h"
namespace vela::core::panic::location {
struct Location {
  Str file; u32 line; u32 col;
#if defined(__clang__)
  static constexpr Location caller(const char* file = __builtin_FILE(), u32 line = __builtin_LINE(), u32 col = __builtin_COLUMN()) { return Location{Str(file), line, col}; }
#else
  static consteval Location caller(::std::source_location here = ::std::source_location::current()) { return Location{Str(here.file_name()), here.line(), here.column()}; }
#endif
};
}
namespace vela { using core::panic::location::Location; }
