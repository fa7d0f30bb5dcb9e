/*
 * Takes a panic from its message to the start of the unwind. vela_begin_unwind passes the panic
 * information through the marker frame to begin_unwind_inner, which picks a payload type and calls
 * panic_with_hook. That function counts the panic, runs the hook under the registry's read lock,
 * and then either aborts or hands the payload to vela_panic. At the other end, cleanup recovers
 * the box from the caught exception and lowers the counts again.
 */
#include "vela/std/panicking/begin_unwind.h"

#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/num/fmt_int.h"
#include "vela/std/panic/panic_hook_info.h"
#include "vela/std/panicking/catch_unwind.h"
#include "vela/std/panicking/hook.h"
#include "vela/std/panicking/panic_count.h"
#include "vela/std/panicking/report_sinks.h"
#include "vela/std/process/exit.h"
#include "vela/std/rt/rtabort.h"

namespace vela::std::panicking {
namespace {

using core::fmt::Formatter;

// "panicked at {location}:\n{message}\nthread panicked while processing panic. aborting.\n":
// the thread panicked inside its own hook. The payload is not formatted (that could panic
// again); only a static text is shown.
[[noreturn]] void abort_for_panic_in_hook(core::panic::PanicPayload& payload,
                                          const Location& location) {
  core::option::Option<Str> text = payload.as_str();
  // A payload without static text leaves the message empty, so the report shows a blank line
  // between the location and the closing sentence.
  Str message = text.is_some() ? *text : Str();
  report::RawStderr err;
  report::write_buffered(err, [&](core::fmt::Write& out) {
    Formatter f(out);
    VELA_FMT_TRY(f.write_str("panicked at "));
    VELA_FMT_TRY(core::fmt::Display<Location>::fmt(location, f));
    VELA_FMT_TRY(f.write_str(":\n"));
    VELA_FMT_TRY(f.write_str(message));
    return f.write_str("\nthread panicked while processing panic. aborting.\n");
  });
  process::abort();
}

// "aborting due to panic at {location}:\n{payload}\n": the always-abort flag is set.
[[noreturn]] void abort_always(core::panic::PanicPayload& payload, const Location& location) {
  report::RawStderr err;
  report::write_buffered(err, [&](core::fmt::Write& out) {
    Formatter f(out);
    VELA_FMT_TRY(f.write_str("aborting due to panic at "));
    VELA_FMT_TRY(core::fmt::Display<Location>::fmt(location, f));
    VELA_FMT_TRY(f.write_str(":\n"));
    // The payload may be formatted here, unlike in abort_for_panic_in_hook, where formatting is
    // avoided.
    VELA_FMT_TRY(payload.fmt(f));
    return f.write_str("\n");
  });
  process::abort();
}

// Runs the installed hook (or the default one) under the registry's read lock. A poisoned lock
// is used all the same.
void run_hook(core::panic::PanicPayload& payload, const Location& location, bool can_unwind,
              bool force_no_backtrace) {
  // Panicking threads share the read lock, while set_hook and take_hook wait for the write lock,
  // so the hook cannot be swapped out and destroyed while it runs.
  struct ReadGuard {
    ReadGuard() { HOOK.lock.read(); }
    ~ReadGuard() { HOOK.lock.read_unlock(); }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
  } guard;
  panic::PanicHookInfo info(payload.get(), location, can_unwind, force_no_backtrace);
  if (HOOK.data == nullptr) {
    default_hook(info);
  } else {
    HOOK.vtable->call(HOOK.data, info);
  }
}

// A message that is plain static text, such as "boom", travels as a Str; one that needs
// formatting, such as a bounds failure, uses FormatStringPayload. panic_with_hook does not return,
// so the payload can live in this frame and the first branch never falls through to the second.
void begin_unwind_inner(void* data) {
  const core::panic::PanicInfo& info = *static_cast<const core::panic::PanicInfo*>(data);
  core::option::Option<Str> text = info.message().static_text();
  if (text.is_some()) {
    panic_handler::StaticStrPayload payload(*text);
    panic_with_hook(payload, info.location(), info.can_unwind(), info.force_no_backtrace());
  }
  panic_handler::FormatStringPayload payload(info.message());
  panic_with_hook(payload, info.location(), info.can_unwind(), info.force_no_backtrace());
}

[[noreturn]] void empty_panic(Str message) {
  static constexpr Location here = Location::caller();
  begin_panic(message, here);
}

}  // namespace

void (*const EMPTY_PANIC)(Str) = &empty_panic;

void panic_with_hook(core::panic::PanicPayload& payload, const Location& location, bool can_unwind,
                     bool force_no_backtrace) {
  switch (panic_count::increase(/*run_panic_hook=*/true)) {
    case panic_count::MustAbort::PanicInHook:
      abort_for_panic_in_hook(payload, location);
    case panic_count::MustAbort::AlwaysAbort:
      abort_always(payload, location);
    case panic_count::MustAbort::No:
      break;
  }
  run_hook(payload, location, can_unwind, force_no_backtrace);
  // The flag must be cleared before the unwind starts: a destructor that panics during it would
  // otherwise be taken for a panic inside the hook and abort the process.
  panic_count::finished_panic_hook();
  // This is tested after the hook, so a panic that may not unwind is still reported before the
  // abort.
  if (!can_unwind) {
    rt::rtprintpanic("thread caused non-unwinding panic. aborting.\n");
    process::abort();
  }
  __velac::vela_panic(payload);
}

namespace catch_unwind {

::vela::alloc::boxed::AnyBox cleanup(void* exception) {
  ::vela::alloc::boxed::AnyBox payload =
      ::vela::alloc::boxed::AnyBox::from_raw(__velac::__vela_panic_cleanup(exception));
  // Reached only once the exception has proved to be a Vela panic, so a foreign one never lowers
  // the counts.
  panic_count::decrease();
  return payload;
}

}  // namespace catch_unwind

}  // namespace vela::std::panicking

namespace __velac {

void vela_begin_unwind(const vela::core::panic::PanicInfo& info) {
  vela::std::sys::backtrace::__vela_end_short_backtrace(
      &vela::std::panicking::begin_unwind_inner,
      const_cast<void*>(static_cast<const void*>(&info)));
  __builtin_unreachable();
}

void __vela_drop_panic() {
  vela::std::rt::rtabort("Vela panics must be rethrown");
}

void __vela_foreign_exception() {
  vela::std::rt::rtabort("Vela cannot catch foreign exceptions");
}

void vela_panic(vela::core::panic::PanicPayload& payload) {
  // Returns only if the unwind could not start. A code of 5 would give "failed to initiate panic,
  // error 5".
  vela::u32 code = __vela_start_panic(payload);
  vela::core::fmt::NumBuffer buf;
  vela::Str pieces[] = {"failed to initiate panic, error ",
                        vela::core::fmt::format_into(code, buf)};
  vela::std::rt::rtabort_pieces(vela::Slice<vela::Str>(pieces, 2));
}

}  // namespace __velac
