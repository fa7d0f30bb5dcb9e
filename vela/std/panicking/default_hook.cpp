// The default panic hook: the report a panic prints on standard error.
#include "vela/core/sync/atomic.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/num/fmt_int.h"
#include "vela/std/io/stdio.h"
#include "vela/std/panic/backtrace_style.h"
#include "vela/std/panicking/hook.h"
#include "vela/std/panicking/panic_count.h"
#include "vela/std/panicking/payloads.h"
#include "vela/std/panicking/report_sinks.h"
#include "vela/std/rt/process_state.h"
#include "vela/std/sys/backtrace/lock.h"
#include "vela/std/thread/current.h"
#include "vela/std/thread/id.h"

namespace vela::std::panicking {
namespace {

using core::option::Option;
using panic::BacktraceStyle;

// Cleared the first time the backtrace hint is printed.
Atomic<bool> FIRST_PANIC{true};

// The thread's name for the report: its handle's name (which is "main" for the main thread),
// or, before the thread has a handle, "main" by the id the runtime entry recorded. A report
// never creates a handle.
Str thread_name() {
  Option<Str> named = thread::current::with_current_or_null(
      [](const thread::thread_impl::Inner* inner) -> Option<Str> {
        if (inner != nullptr) return thread::thread_impl::name_of(*inner);
        const u64 id = thread::current::id::ID;
        const u64 main = rt::MAIN.load(Ordering::Relaxed);
        if (id != 0 && id == main) return Str("main");
        return None;
      });
  return named.unwrap_or(Str("<unnamed>"));
}

// Appends report text to a capture sink's bytes.
class CaptureSink final : public core::fmt::Write {
 public:
  explicit CaptureSink(::vela::alloc::vec::Vec<u8>& bytes) : bytes_(&bytes) {}
  core::fmt::Result write_str(Str s) override {
    bytes_->extend_from_slice(s.as_bytes());
    return core::fmt::ok();
  }

 private:
  ::vela::alloc::vec::Vec<u8>* bytes_;
};

// Writes the report into the thread's output capture when one is installed and answers
// whether it did. Without any capture ever installed this is one relaxed load.
template <class WriteReport>
bool write_into_output_capture(WriteReport& write_report) {
  auto taken = io::stdio::try_set_output_capture(None);
  if (taken.is_err() || taken->is_none()) return false;
  io::stdio::LocalStream sink = ::std::move(**taken);
  {
    auto locked = sink->lock();
    auto guard = locked.is_ok() ? ::std::move(*locked) : ::std::move(locked).error().into_inner();
    CaptureSink out(*guard);
    write_report(out);
  }
  (void)io::stdio::try_set_output_capture(Option<io::stdio::LocalStream>(::std::move(sink)));
  return true;
}

}  // namespace

void default_hook(const panic::PanicHookInfo& info) {
  // The style of this report; absent when the panic asked for no backtrace at all.
  bool with_backtrace = !info.force_no_backtrace();
  BacktraceStyle style = BacktraceStyle::Off;
  if (with_backtrace) {
    // A panic while panicking always gets the full backtrace.
    if (panic_count::get_count() >= 2) {
      style = BacktraceStyle::Full;
    } else {
      Option<BacktraceStyle> chosen = panic::get_backtrace_style();
      with_backtrace = chosen.is_some();
      if (with_backtrace) style = *chosen;
    }
  }
  Str message = payload_as_str(info.payload());
  const Location& location = info.location();

  auto write_report = [&](core::fmt::Write& err) {
    sys::backtrace::BacktraceLock lock = sys::backtrace::lock();
    Str name = thread_name();
    core::fmt::NumBuffer tid_buf;
    Str tid = core::fmt::format_into(report::os_thread_id(), tid_buf);
    report::write_buffered(err, [&](core::fmt::Write& out) {
      core::fmt::Formatter f(out);
      VELA_FMT_TRY(f.write_str("\nthread '"));
      VELA_FMT_TRY(f.write_str(name));
      VELA_FMT_TRY(f.write_str("' ("));
      VELA_FMT_TRY(f.write_str(tid));
      VELA_FMT_TRY(f.write_str(") panicked at "));
      VELA_FMT_TRY(core::fmt::Display<Location>::fmt(location, f));
      VELA_FMT_TRY(f.write_str(":\n"));
      VELA_FMT_TRY(f.write_str(message));
      return f.write_str("\n");
    });
    if (!with_backtrace) return;
    switch (style) {
      case BacktraceStyle::Short:
        (void)lock.print(err, backtrace::PrintFmt::Short);
        break;
      case BacktraceStyle::Full:
        (void)lock.print(err, backtrace::PrintFmt::Full);
        break;
      case BacktraceStyle::Off:
        if (FIRST_PANIC.exchange(false, Ordering::Relaxed))
          (void)err.write_str(
              "note: run with `VELA_BACKTRACE=1` environment variable to display a "
              "backtrace\n");
        break;
    }
  };

  if (write_into_output_capture(write_report)) return;
  report::RawStderr err;
  write_report(err);
}

}  // namespace vela::std::panicking
