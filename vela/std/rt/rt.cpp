/*
 * Carries a program from C main to its exit code: lang_start_internal initializes the process,
 * calls the program's main under a panic catch, then cleans up and claims the right to exit. Each
 * step is a plain function with a void pointer to its arguments, and call_main leaves its result
 * in the MainCall it was handed. A panic in the runtime's own steps aborts the process, while one
 * in the program becomes exit code 101.
 */
#include "vela/std/rt/rt.h"

#include "vela/core/panicking/panic.h"
#include "vela/std/io/stdio_cleanup.h"
#include "vela/std/rt/catch.h"
#include "vela/std/rt/process_state.h"
#include "vela/std/rt/rtabort.h"
#include "vela/std/sys/args/unix.h"
#include "vela/std/sys/backtrace/markers.h"
#include "vela/std/sys/pal/unix/init.h"
#include "vela/std/sys/pal/unix/on_broken_pipe.h"
#include "vela/std/sys/pal/unix/os.h"
#include "vela/std/sys/pal/unix/stack_overflow.h"
#include "vela/std/sys/sync/once/futex.h"
#include "vela/std/thread/id.h"

namespace vela::std::rt {

Atomic<u64> MAIN{0};

namespace {

sys::sync::once::futex::Once CLEANUP;
// 0 until a thread claims the exit, then the address of that thread's errno; it is never reset.
Atomic<usize> EXITING_THREAD_ID{0};

struct InitArgs {
  isize argc;
  const u8* const* argv;
  u8 sigpipe;
};

// Step 2: the SIGPIPE disposition for the program's choice.
void reset_sigpipe(u8 sigpipe) {
  using sys::pal::unix::SigpipeHandler;
  SigpipeHandler handler;
  switch (sigpipe) {
    case SIGPIPE_DEFAULT:
      handler = SigpipeHandler::Ignore;
      break;
    case SIGPIPE_INHERIT:
      sys::pal::unix::ON_BROKEN_PIPE_FLAG_USED.store(true, Ordering::Relaxed);
      return;
    case SIGPIPE_SIG_IGN:
      handler = SigpipeHandler::Ignore;
      break;
    case SIGPIPE_SIG_DFL:
      handler = SigpipeHandler::Default;
      break;
    default:
      // A value outside 0 to 3 panics here, which run_runtime_step turns into an abort.
      core::panicking::panic("internal error: entered unreachable code");
  }
  // The default choice ignores SIGPIPE too, but leaves the flag unset, so the flag records an
  // explicit choice only.
  if (sigpipe != SIGPIPE_DEFAULT)
    sys::pal::unix::ON_BROKEN_PIPE_FLAG_USED.store(true, Ordering::Relaxed);
  if (!sys::pal::unix::set_sigpipe_handler(handler))
    rtabort("assertion failed: signal(SIGPIPE, handler) != SIG_ERR");
}

// Steps 1 to 5: everything before the entry function runs.
void init(void* data) {
  const InitArgs& a = *static_cast<const InitArgs*>(data);
  sys::pal::unix::sanitize_standard_fds();
  reset_sigpipe(a.sigpipe);
  sys::pal::unix::stack_overflow::init();
  sys::args::unix::imp::init(a.argc, a.argv);
  MAIN.store(thread::current::id::get_or_init().as_u64(), Ordering::Relaxed);
}

void cleanup_and_exit_guard(void*) {
  cleanup();
  unique_thread_exit();
}

struct MainCall {
  const MainFn* main;
  i32 result;
};

void call_main(void* data) {
  MainCall& m = *static_cast<MainCall*>(data);
  // The program's frames sit above this marker: short backtraces stop at it.
  m.result = sys::backtrace::__vela_begin_short_backtrace(*m.main);
}

// A panic in the runtime's own steps cannot be handed to the program: it is a bug.
void run_runtime_step(void (*step)(void*), void* data) {
  if (catch_panic_leaking_payload(step, data)) rtabort("initialization or cleanup bug");
}

}  // namespace

void cleanup() {
  CLEANUP.call_with(false, [](sys::sync::once::futex::OnceState&) {
    io::stdio::cleanup();
    sys::pal::unix::stack_overflow::cleanup();
  });
}

void unique_thread_exit() {
  // errno's address identifies the thread in every context, signal handlers included.
  usize self = sys::pal::unix::os::errno_address();
  usize expected = 0;
  // On failure the exchange puts the claiming thread's address in expected, which the next line
  // compares with self. The strong form matters: a spurious failure would leave expected at 0 and
  // send the only exiting thread into the endless wait.
  if (EXITING_THREAD_ID.compare_exchange_strong(expected, self, Ordering::Relaxed)) return;
  if (expected == self) core::panicking::panic_nounwind("std::process::exit called re-entrantly");
  // pause returns after a signal handler has run, hence the loop.
  for (;;) sys::pal::unix::os::pause();
}

isize lang_start_internal(const MainFn& main, isize argc, const u8* const* argv, u8 sigpipe) {
  InitArgs args{argc, argv, sigpipe};
  run_runtime_step(&init, &args);

  MainCall call{&main, 0};
  isize code = catch_panic_dropping_payload(&call_main, &call) ? 101 : call.result;

  // Runs after a panic in main as well. A thread that loses the exit claim never gets past this
  // line.
  run_runtime_step(&cleanup_and_exit_guard, nullptr);
  return code;
}

}  // namespace vela::std::rt
