// The live backtrace of a panic report: walk, resolve and print in one go.
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/str/methods.h"
#include "vela/std/backtrace/current_dir.h"
#include "vela/std/backtrace/fmt.h"
#include "vela/std/backtrace/frame.h"
#include "vela/std/backtrace/symbol_name.h"
#include "vela/std/backtrace/symbolize/cache.h"
#include "vela/std/sys/backtrace/lock.h"

namespace vela::std::sys::backtrace {
namespace {

using core::option::None;
using core::option::Option;
using std::backtrace::BacktraceFmt;
using std::backtrace::FileName;
using std::backtrace::Frame;
using std::backtrace::PrintFmt;
using std::backtrace::SymbolName;

// A short backtrace examines at most this many frames.
constexpr usize MAX_SHORT_FRAMES = 101;

// The state of one print: whether frames are being shown, and the frames hidden since the
// last shown one.
struct Printer {
  BacktraceFmt& out;
  bool short_form;
  bool print;
  usize omitted = 0;
  bool first_omit = true;
  bool failed = false;

  void symbol(usize ip, const std::backtrace::symbolize::Symbol& s) {
    if (failed) return;
    Option<SymbolName> name = s.name();
    if (short_form && name.is_some() && name->as_str().is_some()) {
      Str text = *name->as_str();
      if (text.contains("__vela_end_short_backtrace")) {
        print = true;
        return;
      }
      if (print && text.contains("__vela_begin_short_backtrace")) {
        print = false;
        return;
      }
      if (!print) ++omitted;
    }
    if (!print) return;
    if (omitted > 0) {
      // Frames hidden before the first shown one are the machinery that printed them.
      if (!first_omit && ::vela::write(out.formatter(), "      [... omitted {} frame{} ...]\n",
                                       omitted, omitted > 1 ? "s" : "")
                             .is_err()) {
        failed = true;
        return;
      }
      first_omit = false;
      omitted = 0;
    }
    Option<FileName> file;
    if (Option<Slice<u8>> f = s.filename_raw(); f.is_some()) file = FileName{false, *f};
    if (out.symbol(ip, name.is_some() ? &*name : nullptr, file, s.lineno(), s.colno()).is_err())
      failed = true;
  }
};

}  // namespace

}  // namespace vela::std::sys::backtrace

namespace vela::core::fmt {

Result Display<std::sys::backtrace::BacktraceLock::DisplayBacktrace>::fmt(
    const std::sys::backtrace::BacktraceLock::DisplayBacktrace& d, Formatter& f) {
  using namespace std::sys::backtrace;
  bool short_form = d.format == PrintFmt::Short;
  auto cwd = std::backtrace::current_dir();
  core::option::Option<std::path::Path> cwd_path;
  if (cwd.is_some()) cwd_path = cwd->as_path();

  VELA_FMT_TRY(f.write_str("stack backtrace:\n"));
  // The frames first, then their symbols: resolution (which may load the symbolization
  // libraries on first use) runs outside the unwinder.
  ::vela::alloc::vec::Vec<Frame> frames;
  frames.reserve(64);
  std::backtrace::trace_unsynchronized([&](const Frame& raw) {
    if (short_form && frames.len() >= MAX_SHORT_FRAMES) return false;
    frames.push(Frame::cloned_lazy(raw.ip(), raw.sp()));
    return true;
  });

  BacktraceFmt out(f, d.format, cwd_path);
  Printer p{out, short_form, !short_form};
  for (const Frame& frame : frames) {
    usize ip = frame.ip();
    bool any = false;
    out.begin_frame();
    std::backtrace::symbolize::resolve(ip == 0 ? 0 : ip - 1,
                                       [&](const std::backtrace::symbolize::Symbol& s) {
                                         any = true;
                                         p.symbol(ip, s);
                                       });
    if (!any && p.print && !p.failed &&
        out.symbol(ip, nullptr, core::option::None, core::option::None, core::option::None)
            .is_err())
      p.failed = true;
    out.end_frame();
    if (p.failed) return err();
  }
  if (short_form)
    VELA_FMT_TRY(
        f.write_str("note: Some details are omitted, run with `VELA_BACKTRACE=full` for a verbose "
                    "backtrace.\n"));
  return ok();
}

}  // namespace vela::core::fmt
