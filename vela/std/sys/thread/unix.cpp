/*
 * Wraps the POSIX thread, sleep and CPU-count calls. Creation packs the closure and name into a
 * heap record and passes it as a raw pointer through pthread_create; the start routine takes
 * ownership again, so exactly one side frees it. Failures of pthread_create and the CPU queries
 * come back as errors, while unexpected ones from the attribute and sleep calls are assertion
 * panics. The one mutable global is the cached address of the C library's minimum-stack function.
 */
#include "vela/std/sys/thread/unix.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <utility>

#include "vela/alloc/boxed/box.h"
#include "vela/alloc/boxed/box_bytes.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/sys/pal/unix/os.h"
#include "vela/std/sys/pal/unix/stack_overflow.h"

namespace vela::std::sys::thread::unix {

// Thread keeps the id as a u64 and casts it back for join and detach, so the round trip must lose
// nothing.
static_assert(sizeof(pthread_t) == sizeof(u64), "pthread_t is one word");

namespace {

using ::vela::alloc::boxed::BoxBytes;

// What the start routine receives: the closure to run and the thread's name for the guard
// record (null when unnamed). 32 bytes.
struct StartRecord {
  BoxFnOnce<void()> main;
  BoxBytes name;
};
static_assert(sizeof(StartRecord) == 32, "the start record is 32 bytes");

// The start routine. `main` catches every panic of the thread's own code, so nothing unwinds
// to here; if something did, the noexcept boundary would end the process with the
// cannot-unwind report rather than unwind into the C library.
extern "C" void* thread_start(void* data) noexcept {
  ::vela::alloc::boxed::Box<StartRecord> record =
      ::vela::alloc::boxed::Box<StartRecord>::from_raw(static_cast<StartRecord*>(data));
  {
    // A null name becomes an empty option for the guard. The enclosing block ends the guard's life
    // before the record is freed.
    Option<BoxBytes> name;
    if (!record->name.is_null()) name = ::std::move(record->name);
    pal::unix::stack_overflow::Handler guard =
        pal::unix::stack_overflow::make_handler(false, ::std::move(name));
    ::std::move(record->main).call_once();
  }
  return nullptr;
}

using MinStackFn = usize (*)(const pthread_attr_t*);

// 1: not looked up yet; 0: the C library has no such function; otherwise its address.
Atomic<usize> MIN_STACK_FN{1};

usize min_stack_size_of(const pthread_attr_t* attr) {
  // Relaxed is enough: threads that race here look up the same symbol and store the same value,
  // and no other data is published with it.
  usize fn = MIN_STACK_FN.load(Ordering::Relaxed);
  if (fn == 1) {
    fn = reinterpret_cast<usize>(::dlsym(RTLD_DEFAULT, "__pthread_get_minstack"));
    MIN_STACK_FN.store(fn, Ordering::Relaxed);
  }
  if (fn == 0) return PTHREAD_STACK_MIN;
  return reinterpret_cast<MinStackFn>(fn)(attr);
}

const io::error::SimpleMessage INVALID_STACK_SIZE =
    io::error::const_error(io::ErrorKind::InvalidInput, "invalid stack size");

}  // namespace

io::Result<Thread> Thread::new_(usize stack, Option<Str> name, BoxFnOnce<void()> main) {
  BoxBytes name_copy;
  if (name.is_some()) name_copy = BoxBytes::copy_of(name->as_bytes());
  auto record = ::vela::alloc::boxed::Box<StartRecord>::make(
      StartRecord{::std::move(main), ::std::move(name_copy)});

  pthread_attr_t attr;
  vela::assert_eq(::pthread_attr_init(&attr), 0);
  const usize min = min_stack_size_of(&attr);
  usize size = stack > min ? stack : min;
  int r = ::pthread_attr_setstacksize(&attr, size);
  if (r == EINVAL) {
    // Some C libraries want whole pages: round up and try once more.
    const usize page = page_size();
    // With 4096-byte pages, 20000 becomes (20000 + 4095) / 4096 * 4096 = 20480; an exact multiple
    // stays as it is.
    size = (size + page - 1) / page * page;
    if (::pthread_attr_setstacksize(&attr, size) != 0) {
      vela::assert_eq(::pthread_attr_destroy(&attr), 0);
      return Err(io::Error::from_static_message(INVALID_STACK_SIZE));
    }
  } else {
    vela::assert_eq(r, 0);
  }

  pthread_t id;
  // From here the raw pointer is the only owner. A started thread frees the record, possibly
  // before pthread_create returns, so it must not be touched after success.
  StartRecord* raw = record.into_raw();
  r = ::pthread_create(&id, &attr, thread_start, raw);
  const int destroyed = ::pthread_attr_destroy(&attr);
  // Without a thread the record comes back here, and dropping it drops `main`.
  if (r != 0) record = ::vela::alloc::boxed::Box<StartRecord>::from_raw(raw);
  // Checked only after a failed start has its record back, so a panic here does not leak it.
  vela::assert_eq(destroyed, 0);
  if (r != 0) return Err(io::Error::from_raw_os_error(r));
  return Ok(Thread(static_cast<u64>(id)));
}

Thread::~Thread() {
  if (live_) ::pthread_detach(static_cast<pthread_t>(id_));
}

void Thread::join() && {
  // Cleared before the call so that the destructor does not detach this id afterwards, even when
  // the panic below unwinds.
  live_ = false;
  const int r = ::pthread_join(static_cast<pthread_t>(id_), nullptr);
  if (r != 0) vela::panic("failed to join thread: {}", io::Error::from_raw_os_error(r));
}

void set_name(core::ffi::CStr name) {
  char buf[16] = {};
  const usize n = name.count_bytes();
  // At most 15 bytes go into the zeroed 16, so the last one stays as the terminator.
  __builtin_memcpy(buf, name.as_ptr(), n < 15 ? n : 15);
  (void)::pthread_setname_np(::pthread_self(), buf);
}

usize min_stack_size() {
  pthread_attr_t attr;
  vela::assert_eq(::pthread_attr_init(&attr), 0);
  const usize min = min_stack_size_of(&attr);
  vela::assert_eq(::pthread_attr_destroy(&attr), 0);
  return min;
}

usize page_size() {
  return static_cast<usize>(::sysconf(_SC_PAGESIZE));
}

void sleep(core::time::Duration duration) {
  u64 secs = duration.as_secs();
  long nsecs = static_cast<long>(duration.subsec_nanos());
  constexpr u64 MAX_SECS = static_cast<u64>(~u64{0} >> 1);
  while (secs > 0 || nsecs > 0) {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(secs < MAX_SECS ? secs : MAX_SECS);
    ts.tv_nsec = nsecs;
    // The whole piece is taken off first; an interrupted nanosleep writes the unslept time into
    // ts, and that is added back. Five seconds interrupted after two: 5 - 5 = 0, then 0 + 3 = 3.
    secs -= static_cast<u64>(ts.tv_sec);
    if (::nanosleep(&ts, &ts) == -1) {
      vela::assert_eq(pal::unix::os::errno_(), EINTR);
      secs += static_cast<u64>(ts.tv_sec);
      nsecs = ts.tv_nsec;
    } else {
      nsecs = 0;
    }
  }
}

void sleep_until(i64 secs, u32 nsecs) {
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(secs);
  ts.tv_nsec = static_cast<long>(nsecs);
  for (;;) {
    // clock_nanosleep returns the error number instead of setting errno, and the absolute deadline
    // lets a retry use the same ts.
    const int r = ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    if (r == 0) return;
    if (r == EINTR) continue;
    vela::assert_eq(r, 0,
                    "timespec is in range,\n                         clockid is valid and kernel "
                    "should support it");
  }
}

void yield_now() {
  (void)::sched_yield();
}

io::Result<usize> affinity_cpu_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return Err(io::Error::last_os_error());
  return Ok(static_cast<usize>(CPU_COUNT(&set)));
}

io::Result<usize> online_processors() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (online == -1) return Err(io::Error::last_os_error());
  return Ok(static_cast<usize>(online));
}

}  // namespace vela::std::sys::thread::unix
