// Processes: starting programs (Command, Stdio), the children they become (Child, its pipe
// ends, Output), how they end (ExitStatus, ExitStatusError), and this process's own end
// (exit, abort, ExitCode) and id.
#pragma once

#include "vela/std/os/linux/process.h"
#include "vela/std/os/unix/process.h"
#include "vela/std/process/child.h"
#include "vela/std/process/command.h"
#include "vela/std/process/exit.h"
#include "vela/std/process/exit_status.h"
