// How a child ended: ExitStatus (the raw wait status with its queries and text forms) and
// ExitStatusError (a status that is not success), as the operating-system layer defines them.
//
//   ExitStatus s = *child.wait();
//   if (!s.success()) vela::println("{}", s);   // "exit status: 1", "signal: 9 (SIGKILL)", ...
//
// The Unix queries (`signal`, `core_dumped`, `stopped_signal`, `continued`, `from_raw`,
// `into_raw`) are plain members.
#pragma once

#include "vela/std/sys/process/unix/exit_status.h"

namespace vela::std::process {
using sys::process::unix::ExitStatus;
using sys::process::unix::ExitStatusError;
}  // namespace vela::std::process
