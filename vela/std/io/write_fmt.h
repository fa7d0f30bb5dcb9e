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

namespace vela::std::io {

// Where vela::write and vela::writeln put their text for a byte sink.
inline Result<Unit> write_arguments(Write& sink, const core::fmt::Arguments& args) {
  return sink.write_fmt(args);
}

}  // namespace vela::std::io
