// The String forms of the C++ front end: a formatted text as a new String, and formatted text
// appended to a String.
//
//   vela::String s = vela::format("{} + {} = {:>4}", a, b, a + b);
//   vela::writeln(s, "{:#x}", n);
#pragma once

#include "vela/alloc/fmt/format.h"
#include "vela/alloc/fmt/string_write.h"
#include "vela/alloc/string/string.h"
#include "vela/core/fmt/front_end.h"

namespace vela::fmt_frontend {

// Whether `a` is "{}" or "{:?}" of one integer of type T: one empty piece, one argument with
// the default options, formatted by T's Display or Debug (which are the same without flags).
// The tables are constants at the call site, so the test folds away where it is inlined.
template <class T>
VELA_FMT_INLINE bool is_lone_decimal(const core::fmt::Arguments& a) {
  if (a.placeholders().is_some() || a.pieces().len() != 1 || !a.pieces()[0].is_empty() ||
      a.args().len() != 1)
    return false;
  core::fmt::FormatFn f = a.args()[0].function();
  return f == TRAIT_FNS<T>[T_DISPLAY] || f == TRAIT_FNS<T>[T_DEBUG];
}

// vela::format for literals of size class C. One integer alone is written by format_into and
// copied once into a String of its length, without the engine.
template <usize C>
struct FormatEntry {
  template <class... Args>
  VELA_FMT_INLINE alloc::string::String operator()(FormatString<C, Args...> fs,
                                                   const Args&... args) const {
    if constexpr (sizeof...(Args) == 1 && (core::fmt::is_fmt_integer<Args> && ...)) {
      {
        Bound<Mode::Text, C, Args...> b(fs, args...);
        if (!is_lone_decimal<Args...>(b.arguments())) return alloc::fmt::format(b.arguments());
      }
      core::fmt::NumBuffer buf;
      return alloc::string::String::from(core::fmt::format_into(args..., buf));
    } else {
      Bound<Mode::Text, C, Args...> b(fs, args...);
      return alloc::fmt::format(b.arguments());
    }
  }
};

}  // namespace vela::fmt_frontend

namespace vela::alloc::string {

// vela::write and vela::writeln into a String: the text is appended; appending never fails.
inline core::fmt::Result write_arguments(String& s, const core::fmt::Arguments& args) {
  StringWriter sink(s);
  return sink.write_fmt(args);
}

}  // namespace vela::alloc::string

namespace vela {

// The rendered text as a new String.
inline constexpr ForEachSizeClass<fmt_frontend::FormatEntry> format{};

}  // namespace vela
