/*
 * Prints a backtrace one symbol at a time into a formatter. The caller puts the symbol calls of
 * each frame between begin_frame and end_frame; symbol_index_ counts what the frame has printed so
 * far, which decides between a numbered line and an indented continuation. A failed write ends the
 * call at once and its error goes back to the caller.
 */
#include "vela/std/backtrace/fmt.h"

#include "vela/core/fmt/front_end.h"
#include "vela/std/backtrace/symbol_name.h"

namespace vela::std::backtrace {

using core::option::Option;

namespace {
// "0x" and 16 digits: the width of an address in the full form.
constexpr usize HEX_WIDTH = 2 + 2 * sizeof(usize);
}  // namespace

core::fmt::Result output_filename(core::fmt::Formatter& f, FileName file, PrintFmt format,
                                  Option<path::Path> cwd) {
  if (file.wide) return f.write_str("<unknown>");
  path::Path p(ffi::OsStr::from_encoded_bytes_unchecked(file.bytes));
  // A path that is outside cwd, or whose rest is not UTF-8, falls through to the display below.
  // With cwd /home/u, /home/u/src/x.cpp becomes ./src/x.cpp.
  if (format == PrintFmt::Short && p.is_absolute() && cwd.is_some()) {
    auto rest = p.strip_prefix(*cwd);
    if (rest.is_ok()) {
      Option<Str> text = rest->to_str();
      if (text.is_some()) {
        VELA_FMT_TRY(f.write_str("./"));
        return f.write_str(*text);
      }
    }
  }
  return ::vela::write(f, "{}", p.display());
}

core::fmt::Result BacktraceFmt::symbol(usize ip, const SymbolName* name, Option<FileName> file,
                                       Option<u32> line, Option<u32> column) {
  core::fmt::Formatter& f = *f_;
  bool full = format_ == PrintFmt::Full;
  // Returns before symbol_index_ moves, so end_frame sees 0 and the skipped frame uses up no
  // number.
  if (!full && ip == 0) return core::fmt::ok();
  if (symbol_index_ == 0) {
    VELA_FMT_TRY(::vela::write(f, "{:4}: ", frame_index_));
    if (full)
      VELA_FMT_TRY(::vela::write(f, "{:1$?} - ", reinterpret_cast<const void*>(ip), HEX_WIDTH));
  } else {
    // Six blanks match the width of "{:4}: "; the full form adds 21 more on a 64-bit target, for
    // the 18 of the address and the 3 of " - ".
    VELA_FMT_TRY(f.write_str("      "));
    if (full) VELA_FMT_TRY(f.write_str("                     "));
  }
  if (name == nullptr) {
    VELA_FMT_TRY(f.write_str("<unknown>"));
  } else if (full) {
    VELA_FMT_TRY(::vela::write(f, "{}", *name));
  } else {
    VELA_FMT_TRY(::vela::write(f, "{:#}", *name));
  }
  VELA_FMT_TRY(f.write_str("\n"));
  // Counted before the location is known, so a symbol without file or line still makes the next
  // one a continuation.
  ++symbol_index_;
  if (file.is_none() || line.is_none()) return core::fmt::ok();
  if (full) VELA_FMT_TRY(::vela::write(f, "{:1$}", "", HEX_WIDTH));
  VELA_FMT_TRY(f.write_str("             at "));
  VELA_FMT_TRY(output_filename(f, *file, format_, cwd_));
  VELA_FMT_TRY(::vela::write(f, ":{}", *line));
  if (column.is_some()) VELA_FMT_TRY(::vela::write(f, ":{}", *column));
  return f.write_str("\n");
}

}  // namespace vela::std::backtrace
