/*
 * Forwards sleeping, yielding and the parallelism query to the platform layer, and supplies the
 * handle that parking falls back on when CURRENT holds no live record.
 */
#include "vela/std/thread/functions.h"

#include "vela/std/panic/catch_unwind.h"
#include "vela/std/rt/rtabort.h"
#include "vela/std/sys/thread/unix.h"
#include "vela/std/thread/cgroups.h"

namespace vela::std::thread {

namespace functions {

Thread handle_for_parking() {
  auto handle = panic::catch_unwind([] { return current::current(); });
  if (handle.is_err()) rt::rtabort("an irrecoverable error occurred while synchronizing threads");
  return ::std::move(*handle);
}

}  // namespace functions

void sleep(Duration duration) {
  sys::thread::unix::sleep(duration);
}

void sleep_ms(u32 ms) {
  // The product is at most 999,000,000, so it fits in u32 and stays below one second: 2500 ms
  // gives 2 s and 500,000,000 ns.
  sleep(Duration::new_(ms / 1000, (ms % 1000) * 1'000'000));
}

void sleep_until(time::Instant deadline) {
  const auto& t = deadline.as_timespec();
  sys::thread::unix::sleep_until(t.tv_sec(), t.tv_nsec());
}

void yield_now() {
  sys::thread::unix::yield_now();
}

io::Result<core::num::NonZero<usize>> available_parallelism() {
  return cgroups::available_parallelism_with(cgroups::Paths());
}

}  // namespace vela::std::thread
