// The C++ front end of printing: formatted text to standard output, standard error and any
// byte stream, with format strings checked at compile time as for vela::format.
//
//   vela::println("{} + {} = {:>4}", a, b, a + b);
//   vela::eprintln("warning: {}", message);
//   io::Result<Unit> r = vela::writeln(file, "{:#x}", n);
//
// print and println write to standard output through its line buffer (each call takes the
// stream's lock once, and a line reaches the descriptor in one write); eprint and eprintln
// write to standard error, unbuffered. Output a thread has captured goes to its sink instead.
// A failure other than a closed stream panics with "failed printing to stdout: {error}".
#pragma once

#include "vela/format.h"
#include "vela/std/io/stdio.h"
#include "vela/std/io/write_fmt.h"

namespace vela::fmt_frontend {

template <usize C>
struct PrintEntry {
  template <class... Args>
  VELA_FMT_INLINE void operator()(FormatString<C, Args...> fs, const Args&... args) const {
    Bound<Mode::Text, C, Args...> b(fs, args...);
    std::io::stdio::_print(b.arguments());
  }
};
template <usize C>
struct PrintlnEntry {
  template <class... Args>
  VELA_FMT_INLINE void operator()(FormatStringLn<C, Args...> fs, const Args&... args) const {
    Bound<Mode::Line, C, Args...> b(fs, args...);
    std::io::stdio::_print(b.arguments());
  }
};
template <usize C>
struct EprintEntry {
  template <class... Args>
  VELA_FMT_INLINE void operator()(FormatString<C, Args...> fs, const Args&... args) const {
    Bound<Mode::Text, C, Args...> b(fs, args...);
    std::io::stdio::_eprint(b.arguments());
  }
};
template <usize C>
struct EprintlnEntry {
  template <class... Args>
  VELA_FMT_INLINE void operator()(FormatStringLn<C, Args...> fs, const Args&... args) const {
    Bound<Mode::Line, C, Args...> b(fs, args...);
    std::io::stdio::_eprint(b.arguments());
  }
};

}  // namespace vela::fmt_frontend

namespace vela {

inline constexpr ForEachSizeClass<fmt_frontend::PrintEntry> print{};
inline constexpr ForEachSizeClass<fmt_frontend::PrintlnEntry> println{};
inline constexpr ForEachSizeClass<fmt_frontend::EprintEntry> eprint{};
inline constexpr ForEachSizeClass<fmt_frontend::EprintlnEntry> eprintln{};

}  // namespace vela
