#include "vela/core/panic/location.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/str/debug.h"

namespace vela::core::fmt {
namespace {

// The decimal digits of `n`, written without padding: the form "{}" gives a number inside a
// fresh formatter.
Result write_decimal(Formatter& f, u32 n) {
  char buf[10];
  usize at = sizeof buf;
  do {
    buf[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return f.write_str(Str(buf + at, sizeof buf - at));
}

}  // namespace

Result Display<panic::location::Location>::fmt(const panic::location::Location& loc, Formatter& f) {
  VELA_FMT_TRY(f.write_str(loc.file));
  VELA_FMT_TRY(f.write_str(":"));
  VELA_FMT_TRY(write_decimal(f, loc.line));
  VELA_FMT_TRY(f.write_str(":"));
  return write_decimal(f, loc.col);
}

Result Debug<panic::location::Location>::fmt(const panic::location::Location& loc, Formatter& f) {
  return f.debug_struct_field3_finish("Location", "file", loc.file, "line", loc.line, "column",
                                      loc.col);
}

}  // namespace vela::core::fmt
