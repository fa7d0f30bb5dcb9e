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

}  // namespace vela::fmt_frontend

namespace vela {

// The rendered text as a new String. One integer alone is written by format_into and copied
// once into a String of its length, without the engine.
template <class... Args>
VELA_FMT_INLINE alloc::string::String format(FormatString<Args...> fs, const Args&... args) {
  if constexpr (sizeof...(Args) == 1 && (core::fmt::is_fmt_integer<Args> && ...)) {
    {
      fmt_frontend::Bound<fmt_frontend::Mode::Text, Args...> b(fs, args...);
      if (!fmt_frontend::is_lone_decimal<Args...>(b.arguments()))
        return alloc::fmt::format(b.arguments());
    }
    core::fmt::NumBuffer buf;
    return alloc::string::String::from(core::fmt::format_into(args..., buf));
  } else {
    fmt_frontend::Bound<fmt_frontend::Mode::Text, Args...> b(fs, args...);
    return alloc::fmt::format(b.arguments());
  }
}

// The rendered text appended to `s`; appending never fails.
template <class... Args>
VELA_FMT_INLINE core::fmt::Result write(alloc::string::String& s, FormatString<Args...> fs,
                                        const Args&... args) {
  alloc::string::StringWriter sink(s);
  fmt_frontend::Bound<fmt_frontend::Mode::Text, Args...> b(fs, args...);
  return sink.write_fmt(b.arguments());
}
template <class... Args>
VELA_FMT_INLINE core::fmt::Result writeln(alloc::string::String& s, FormatStringLn<Args...> fs,
                                          const Args&... args) {
  alloc::string::StringWriter sink(s);
  fmt_frontend::Bound<fmt_frontend::Mode::Line, Args...> b(fs, args...);
  return sink.write_fmt(b.arguments());
}

}  // namespace vela
