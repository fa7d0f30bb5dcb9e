/*
 * Turns wait statuses into text and guards the making of an error status. Display asks the
 * status's own decoders one after another and prints the first answer, falling back to the raw
 * number, while Debug prints the raw value undecoded inside a tag. An error status converts back
 * to a plain one for Display, so both share one wording.
 */
#include "vela/std/sys/process/unix/exit_status.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/panicking/panic.h"

namespace vela::std::sys::process::unix {

namespace {

// The names of the standard Linux signals, by number; 0 has none.
constexpr Str SIGNAL_SUFFIXES[32] = {
    "",           " (SIGHUP)",  " (SIGINT)",    " (SIGQUIT)", " (SIGILL)",    " (SIGTRAP)",
    " (SIGABRT)", " (SIGBUS)",  " (SIGFPE)",    " (SIGKILL)", " (SIGUSR1)",   " (SIGSEGV)",
    " (SIGUSR2)", " (SIGPIPE)", " (SIGALRM)",   " (SIGTERM)", " (SIGSTKFLT)", " (SIGCHLD)",
    " (SIGCONT)", " (SIGSTOP)", " (SIGTSTP)",   " (SIGTTIN)", " (SIGTTOU)",   " (SIGURG)",
    " (SIGXCPU)", " (SIGXFSZ)", " (SIGVTALRM)", " (SIGPROF)", " (SIGWINCH)",  " (SIGIO)",
    " (SIGPWR)",  " (SIGSYS)",
};

}  // namespace

Str signal_suffix(i32 signal) {
  // The test must come before the lookup: a stop status can carry a number up to 255, and the
  // table ends at 31.
  if (signal < 0 || signal >= 32) return "";
  return SIGNAL_SUFFIXES[signal];
}

ExitStatusError ExitStatusError::from_raw(i32 raw) {
  // code_nonzero wraps the exit code unchecked, and a raw 0 would hand it code 0.
  if (raw == 0)
    core::panicking::panic(
        "<ExitStatusError as ExitStatusExt>::from_raw(0) but zero is not an error");
  return ExitStatusError(raw);
}

}  // namespace vela::std::sys::process::unix

namespace vela::core::fmt {

using ::vela::std::sys::process::unix::ExitStatus;
using ::vela::std::sys::process::unix::ExitStatusError;
using ::vela::std::sys::process::unix::signal_suffix;

Result Display<ExitStatus>::fmt(const ExitStatus& s, Formatter& f) {
  if (Option<i32> code = s.code(); code.is_some()) return vela::write(f, "exit status: {}", *code);
  if (Option<i32> sig = s.signal(); sig.is_some()) {
    // Raw 139 is 0x8B: the low seven bits give 11 and 0x80 is set, so this prints "signal: 11
    // (SIGSEGV) (core dumped)".
    if (s.core_dumped())
      return vela::write(f, "signal: {}{} (core dumped)", *sig, signal_suffix(*sig));
    return vela::write(f, "signal: {}{}", *sig, signal_suffix(*sig));
  }
  if (Option<i32> sig = s.stopped_signal(); sig.is_some())
    return vela::write(f, "stopped (not terminated) by signal: {}{}", *sig, signal_suffix(*sig));
  // 0xFFFF gets past the stop test because its low byte is 0xFF, not 0x7F.
  if (s.continued()) return f.write_str("continued (WIFCONTINUED)");
  return vela::write(f, "unrecognised wait status: {} {:#x}", s.into_raw(), s.into_raw());
}

namespace {

// The raw value inside its tag: unix_wait_status(256).
struct WaitStatusDebug {
  i32 raw;
};

}  // namespace

template <>
struct Debug<WaitStatusDebug> {
  static Result fmt(const WaitStatusDebug& w, Formatter& f) {
    return f.debug_tuple("unix_wait_status").field(w.raw).finish();
  }
};

Result Debug<ExitStatus>::fmt(const ExitStatus& s, Formatter& f) {
  return f.debug_tuple("ExitStatus").field(WaitStatusDebug{s.into_raw()}).finish();
}

Result Display<ExitStatusError>::fmt(const ExitStatusError& e, Formatter& f) {
  return vela::write(f, "process exited unsuccessfully: {}", e.into_status());
}

Result Debug<ExitStatusError>::fmt(const ExitStatusError& e, Formatter& f) {
  return f.debug_tuple("ExitStatusError").field(WaitStatusDebug{e.into_raw()}).finish();
}

}  // namespace vela::core::fmt
