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

template <usize C>
struct FormatEntry {
  template <class... Args>
  VELA_FMT_INLINE alloc::string::String operator()(FormatString<C, Args...> fs,
                                                   const Args&... args) const {
    Bound<Mode::Text, C, Args...> b(fs, args...);
    return alloc::fmt::format(b.arguments());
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
