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

// print and eprint (M = Text), println and eprintln (M = Line), to the stream that OUT writes.
template <Mode M, void (*OUT)(const core::fmt::Arguments&)>
struct PrintTo {
  template <usize C>
  struct Entry {
    template <class... Args>
    VELA_FMT_INLINE void operator()(BasicFormatString<M, C, ::std::type_identity_t<Args>...> fs,
                                    const Args&... args) const {
      Bound<M, C, Args...> b(fs, args...);
      OUT(b.arguments());
    }
  };
};

}  // namespace vela::fmt_frontend

namespace vela {

inline constexpr ForEachSizeClass<
    fmt_frontend::PrintTo<fmt_frontend::Mode::Text, &std::io::stdio::_print>::Entry>
    print{};
inline constexpr ForEachSizeClass<
    fmt_frontend::PrintTo<fmt_frontend::Mode::Line, &std::io::stdio::_print>::Entry>
    println{};
inline constexpr ForEachSizeClass<
    fmt_frontend::PrintTo<fmt_frontend::Mode::Text, &std::io::stdio::_eprint>::Entry>
    eprint{};
inline constexpr ForEachSizeClass<
    fmt_frontend::PrintTo<fmt_frontend::Mode::Line, &std::io::stdio::_eprint>::Entry>
    eprintln{};

}  // namespace vela
