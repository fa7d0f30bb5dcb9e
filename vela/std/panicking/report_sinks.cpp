/*
 * Gets the thread id by forwarding to the Unix layer's gettid.
 */
#include "vela/std/panicking/report_sinks.h"

#include "vela/std/sys/pal/unix/os.h"

namespace vela::std::panicking::report {

u64 os_thread_id() {
  return sys::pal::unix::os::gettid();
}

}  // namespace vela::std::panicking::report
