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

namespace vela {

template <class... Args>
VELA_FMT_INLINE void print(FormatString<Args...> fs, const Args&... args) {
  fmt_frontend::Bound<fmt_frontend::Mode::Text, Args...> b(fs, args...);
  std::io::stdio::_print(b.arguments());
}
template <class... Args>
VELA_FMT_INLINE void println(FormatStringLn<Args...> fs, const Args&... args) {
  fmt_frontend::Bound<fmt_frontend::Mode::Line, Args...> b(fs, args...);
  std::io::stdio::_print(b.arguments());
}
template <class... Args>
VELA_FMT_INLINE void eprint(FormatString<Args...> fs, const Args&... args) {
  fmt_frontend::Bound<fmt_frontend::Mode::Text, Args...> b(fs, args...);
  std::io::stdio::_eprint(b.arguments());
}
template <class... Args>
VELA_FMT_INLINE void eprintln(FormatStringLn<Args...> fs, const Args&... args) {
  fmt_frontend::Bound<fmt_frontend::Mode::Line, Args...> b(fs, args...);
  std::io::stdio::_eprint(b.arguments());
}

}  // namespace vela
