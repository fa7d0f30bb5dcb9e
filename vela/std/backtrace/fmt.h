// The frame formatter every backtrace prints through: the live one of a panic report and the
// Display of a captured Backtrace.
//
// Short form, per symbol:          Full form:
//      3: path::to::function          3:     0x55d0c3a4b123 - path::to::function::h0123...
//                at ./src/x.cpp:7:5                       at /abs/src/x.cpp:7:5
//         inlined::caller                                    inlined::caller
//                at ./src/x.cpp:12                          at /abs/src/x.cpp:12
//
// The frame number goes before a frame's first symbol; its further symbols (the functions the
// first was inlined into) are continuation lines. In short form names have no hash and a file
// under the current directory prints relative to it, as "./rest".
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/option/option.h"
#include "vela/slice.h"
#include "vela/std/backtrace/print_fmt.h"
#include "vela/std/path/path.h"
#include "vela/types.h"

namespace vela::core::fmt {
class Formatter;
}

namespace vela::std::backtrace {

class SymbolName;

// A file name as a symbol carries it: bytes, or 16-bit units (a form of other platforms, which
// prints as "<unknown>").
struct FileName {
  bool wide;
  Slice<u8> bytes;
};

// Writes `file` as the print form wants it: in short form a path under `cwd` as "./rest"
// (when the rest is valid UTF-8), anything else whole and lossy.
core::fmt::Result output_filename(core::fmt::Formatter& f, FileName file, PrintFmt format,
                                  core::option::Option<path::Path> cwd);

class BacktraceFmt {
 public:
  BacktraceFmt(core::fmt::Formatter& f, PrintFmt format, core::option::Option<path::Path> cwd)
      : f_(&f), format_(format), cwd_(cwd) {}

  // Starts the next frame; its first printed symbol gets the frame number.
  void begin_frame() { symbol_index_ = 0; }
  // Ends the frame; the number advances when the frame printed anything.
  void end_frame() {
    if (symbol_index_ > 0) ++frame_index_;
    symbol_index_ = 0;
  }
  // One symbol of the frame at `ip`: a name (or "<unknown>") and, when both are known, the
  // file and line. In short form a frame at ip 0 prints nothing.
  core::fmt::Result symbol(usize ip, const SymbolName* name, core::option::Option<FileName> file,
                           core::option::Option<u32> line, core::option::Option<u32> column);

  core::fmt::Formatter& formatter() const { return *f_; }
  PrintFmt format() const { return format_; }

 private:
  core::fmt::Formatter* f_;
  PrintFmt format_;
  core::option::Option<path::Path> cwd_;
  usize frame_index_ = 0;
  usize symbol_index_ = 0;
};

}  // namespace vela::std::backtrace
