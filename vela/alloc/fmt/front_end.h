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

namespace vela {

// The rendered text as a new String.
template <class... Args>
VELA_FMT_INLINE alloc::string::String format(FormatString<Args...> fs, const Args&... args) {
  fmt_frontend::Bound<fmt_frontend::Mode::Text, Args...> b(fs, args...);
  return alloc::fmt::format(b.arguments());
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
