/*
 * Ends the process in two ways: exit, also reached through ExitCode::exit_process, cleans up
 * first, while abort, also reached through __vela_abort, goes directly to the system layer. The
 * order inside exit matters.
 */
#include "vela/std/process/exit.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/panicking/entry_points.h"
#include "vela/std/rt/process_state.h"
#include "vela/std/sys/pal/unix/os.h"

namespace vela::std::process {

void exit(i32 code) {
  rt::cleanup();
  // Stands before the C library's exit because calling that function more than once is undefined
  // behaviour.
  rt::unique_thread_exit();
  sys::pal::unix::os::exit(code);
}

void abort() {
  sys::pal::unix::os::abort_internal();
}

void ExitCode::exit_process() const {
  exit(static_cast<i32>(code_));
}

}  // namespace vela::std::process

namespace vela::core::fmt {

namespace {

// Exists only to give the debug text of ExitCode its inner level.
struct UnixExitStatus {
  u8 code;
};

}  // namespace

template <>
struct Debug<UnixExitStatus> {
  static Result fmt(const UnixExitStatus& s, Formatter& f) {
    return f.debug_tuple("unix_exit_status").field(s.code).finish();
  }
};

Result Debug<::vela::std::process::ExitCode>::fmt(const ::vela::std::process::ExitCode& c,
                                                  Formatter& f) {
  return f.debug_tuple("ExitCode").field(UnixExitStatus{c.to_u8()}).finish();
}

}  // namespace vela::core::fmt

namespace __velac {
void __vela_abort() {
  vela::std::process::abort();
}
}  // namespace __velac
