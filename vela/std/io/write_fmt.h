// The C++ front end's formatted writing into byte sinks: `vela::write` and `vela::writeln` for
// any io::Write, checked at compile time like vela::format.
//
//   io::Result<Unit> r = vela::writeln(out, "{} bytes from {}", n, name);
//
// The text goes to the sink's write_fmt (write_all of each piece); the first I/O error is the
// result.
#pragma once

#include "vela/core/fmt/front_end.h"
#include "vela/std/io/error.h"
#include "vela/std/io/write.h"

namespace vela {

template <class... Args>
VELA_FMT_INLINE std::io::Result<Unit> write(std::io::Write& sink, FormatString<Args...> fs,
                                            const Args&... args) {
  fmt_frontend::Bound<fmt_frontend::Mode::Text, Args...> b(fs, args...);
  return sink.write_fmt(b.arguments());
}
template <class... Args>
VELA_FMT_INLINE std::io::Result<Unit> writeln(std::io::Write& sink, FormatStringLn<Args...> fs,
                                              const Args&... args) {
  fmt_frontend::Bound<fmt_frontend::Mode::Line, Args...> b(fs, args...);
  return sink.write_fmt(b.arguments());
}

}  // namespace vela
