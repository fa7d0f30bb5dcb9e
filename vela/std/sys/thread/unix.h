// The operating-system thread: creating, joining and detaching POSIX threads, naming the
// calling thread, and the smallest stack the C library accepts.
//
// A Thread owns one pthread_t. Dropping it without joining detaches the thread. The new
// thread runs a fixed start routine that installs the stack-overflow guard for itself with
// the thread's name, runs the boxed `main` (which catches its own panics), removes the guard
// and frees the start record.
#pragma once

#include "vela/alloc/boxed/box_fn.h"
#include "vela/core/ffi/c_str.h"
#include "vela/core/ops/function.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
#include "vela/core/time/duration.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::thread::unix {

// The stack size a thread gets when neither the builder nor VELA_MIN_STACK chooses one.
inline constexpr usize DEFAULT_MIN_STACK_SIZE = 2 * 1024 * 1024;

class Thread {
 public:
  // Starts a thread that runs `main`, with a stack of at least `stack` bytes (raised to the C
  // library's minimum; rounded up to whole pages if the C library refuses the exact size).
  // Errors: InvalidInput "invalid stack size" when even the rounded size is refused; the OS
  // error of pthread_create otherwise (EAGAIN is WouldBlock). On failure `main` is dropped.
  // Failures of pthread_attr_init and pthread_attr_destroy are assertion panics.
  [[nodiscard]] static io::Result<Thread> new_(usize stack, Option<Str> name,
                                               BoxFnOnce<void()> main);

  Thread(Thread&& o) noexcept : id_(o.id_), live_(o.live_) { o.live_ = false; }
  Thread& operator=(Thread&&) = delete;
  Thread(const Thread&) = delete;
  // Detaches a thread that was not joined.
  ~Thread();

  // Waits for the thread to end (pthread_join); a failure panics with "failed to join thread:
  // " and the error.
  void join() &&;

  // The pthread_t value.
  u64 id() const { return id_; }

 private:
  explicit Thread(u64 id) : id_(id), live_(true) {}
  u64 id_;
  bool live_;
};

// Names the calling thread for the OS: the first 15 bytes of `name` (a longer name is cut at
// byte 15, even inside a character). The result is ignored.
void set_name(core::ffi::CStr name);

// The C library's minimum stack size for threads made with default attributes:
// __pthread_get_minstack where it exists (looked up once with dlsym), else PTHREAD_STACK_MIN.
usize min_stack_size();

// The page size (sysconf(_SC_PAGESIZE)).
usize page_size();

// Sleeps for `duration` with nanosleep, in pieces of at most the signed maximum of seconds; an
// interruption by a signal sleeps the remaining time again, so the whole duration passes. A
// zero duration makes no system call. Any failure but EINTR is an assertion panic.
void sleep(core::time::Duration duration);

// Sleeps until the monotonic clock reads `secs`.`nsecs` (clock_nanosleep with TIMER_ABSTIME),
// again after every EINTR; a deadline in the past returns at once. Any other failure is an
// assertion panic.
void sleep_until(i64 secs, u32 nsecs);

// Offers the processor to another thread (sched_yield); the result is ignored.
void yield_now();

// The number of CPUs in the calling thread's affinity mask (sched_getaffinity over a 1024-CPU
// set). Some old kernels report 0.
[[nodiscard]] io::Result<usize> affinity_cpu_count();

// sysconf(_SC_NPROCESSORS_ONLN): the online processors, 0 when the system does not know, or
// the OS error.
[[nodiscard]] io::Result<usize> online_processors();

}  // namespace vela::std::sys::thread::unix
