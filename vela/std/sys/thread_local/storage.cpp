/*
 * Turns a panic escaping a thread-local value's drop into a fatal runtime error, so nothing
 * unwinds into the caller.
 */
#include "vela/std/sys/thread_local/storage.h"

#include "vela/std/panic/catch_unwind.h"
#include "vela/std/rt/rtabort.h"

namespace vela::std::sys::thread_local_ {

void run_dtor_without_unwinding(void (*drop)(void*), void* value) {
  auto r = panic::catch_unwind([&] { drop(value); });
  if (r.is_err()) rt::rtabort("thread local panicked on drop");
}

}  // namespace vela::std::sys::thread_local_
