#include "vela/std/sys/pal/unix/stack_overflow.h"

#include <pthread.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <utility>

#include "vela/core/fmt/front_end.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/io/error.h"
#include "vela/std/rt/rtabort.h"
#include "vela/std/sys/pal/unix/os.h"
#include "vela/std/sys/pal/unix/stack_overflow/thread_info.h"

namespace vela::std::sys::pal::unix::stack_overflow {

namespace {

using ::vela::alloc::boxed::BoxBytes;

Atomic<u64> PAGE_SIZE{0};
// Set once this library installed a handler of its own; only then do threads get alternate
// stacks.
Atomic<bool> NEED_ALTSTACK{false};
// The usable start of the main thread's alternate stack, or null.
Atomic<void*> MAIN_ALTSTACK{nullptr};

// Writes the overflow line without allocating: one write when it fits the buffer.
void report_overflow(Str name) {
  char tid_digits[20];
  usize at = sizeof tid_digits;
  u64 tid = os::gettid();
  do {
    tid_digits[--at] = static_cast<char>('0' + tid % 10);
    tid /= 10;
  } while (tid != 0);
  const Str pieces[] = {"\nthread '", name, "' (", Str(tid_digits + at, sizeof tid_digits - at),
                        ") has overflowed its stack\n"};
  char buf[512];
  usize len = 0;
  for (Str p : pieces) {
    if (p.len() > sizeof buf - len) {
      rt::rtprintpanic(Str(buf, len));
      len = 0;
      if (p.len() > sizeof buf) {
        rt::rtprintpanic(p);
        continue;
      }
    }
    __builtin_memcpy(buf + len, p.data(), p.len());
    len += p.len();
  }
  rt::rtprintpanic(Str(buf, len));
}

// Puts the default action back: the faulting instruction then runs again and ends the process
// as if no handler had been installed.
void reset_to_default(int signum) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  ::sigaction(signum, &action, nullptr);
}

extern "C" void signal_handler(int signum, siginfo_t* info, void*) {
  const usize addr = reinterpret_cast<usize>(info->si_addr);
  if (addr != 0) {
    usize start = 0, end = 0;
    Str name;
    bool has_name = false;
    switch (thread_info::lookup_in_handler(start, end, name, has_name)) {
      case thread_info::Lookup::Recursive:
        rt::rtabort("a thread received SIGSEGV while modifying its stack overflow information");
      case thread_info::Lookup::Deadlock:
        rt::rtprintpanic("deadlock in SIGSEGV handler");
        break;
      case thread_info::Lookup::NotFound:
        break;
      case thread_info::Lookup::Found:
        if (addr >= start && addr < end) {
          // The spin lock stays taken: the process ends here, and the name stays valid.
          report_overflow(has_name ? name : Str("<unknown>"));
          rt::rtabort("stack overflow");
        }
        thread_info::SPIN_LOCK.store(0, Ordering::Release);
        break;
    }
  }
  reset_to_default(signum);
}

usize page() {
  return static_cast<usize>(PAGE_SIZE.load(Ordering::Relaxed));
}

// The main thread's guard range: the page below the lowest address of its stack (raised to a
// page boundary). None when the C library cannot describe the stack.
Option<::std::pair<usize, usize>> main_guard_range() {
  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return None;
  void* stackaddr = nullptr;
  size_t size = 0;
  vela::assert_eq(::pthread_attr_getstack(&attr, &stackaddr, &size), 0);
  vela::assert_eq(::pthread_attr_destroy(&attr), 0);
  const usize p = page();
  const usize lowest = reinterpret_cast<usize>(stackaddr);
  const usize remainder = lowest % p;  // a page size of 0 divides by zero, as it must
  const usize a = remainder == 0 ? lowest : lowest + (p - remainder);
  return ::std::pair<usize, usize>(a - p, a);
}

// A spawned thread's guard range: one guard size on either side of its stack's lowest
// address, because C libraries differ in whether the reported stack includes the guard.
void record_spawned_guard(Option<BoxBytes> name) {
  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return;
  size_t guard = 0;
  vela::assert_eq(::pthread_attr_getguardsize(&attr, &guard), 0);
  if (guard == 0) {
    (void)::pthread_attr_destroy(&attr);
    core::panicking::panic("there is no guard page");
  }
  void* stackaddr = nullptr;
  size_t size = 0;
  vela::assert_eq(::pthread_attr_getstack(&attr, &stackaddr, &size), 0);
  vela::assert_eq(::pthread_attr_destroy(&attr), 0);
  const usize lowest = reinterpret_cast<usize>(stackaddr);
  thread_info::set_current_info(lowest - guard, lowest + guard, ::std::move(name));
}

// Maps and installs an alternate stack for the calling thread unless it has one; returns its
// usable start, or null when one was already installed.
void* make_alt_stack() {
  stack_t current = {};
  ::sigaltstack(nullptr, &current);
  if ((current.ss_flags & SS_DISABLE) == 0) return nullptr;

  const usize p = page();
  const usize size = sigstack_size();
  void* mapping = ::mmap(nullptr, p + size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED)
    vela::panic("failed to allocate an alternative stack: {}", io::Error::last_os_error());
  if (::mprotect(mapping, p, PROT_NONE) != 0)
    vela::panic("failed to set up alternative stack guard page: {}", io::Error::last_os_error());
  void* start = static_cast<char*>(mapping) + p;
  stack_t stack = {};
  stack.ss_sp = start;
  stack.ss_flags = 0;
  stack.ss_size = size;
  ::sigaltstack(&stack, nullptr);
  return start;
}

}  // namespace

u64 page_size() {
  return PAGE_SIZE.load(Ordering::Relaxed);
}

usize sigstack_size() {
  const usize kernel_min = static_cast<usize>(::getauxval(AT_MINSIGSTKSZ));
  return kernel_min > 8192 ? kernel_min : 8192;
}

void init() {
  PAGE_SIZE.store(static_cast<u64>(::sysconf(_SC_PAGESIZE)), Ordering::Relaxed);
  Option<::std::pair<usize, usize>> main_guard = main_guard_range();

  for (int signum : {SIGSEGV, SIGBUS}) {
    struct sigaction current = {};
    ::sigaction(signum, nullptr, &current);
    if (current.sa_handler != SIG_DFL) continue;  // someone else's handler stays
    if (!NEED_ALTSTACK.load(Ordering::Relaxed)) {
      NEED_ALTSTACK.store(true, Ordering::Relaxed);
      // What make_handler does for the main thread: only the alternate stack.
      MAIN_ALTSTACK.store(make_alt_stack(), Ordering::Relaxed);
      if (main_guard.is_some() && !thread_info::has_current_info())
        thread_info::set_current_info(main_guard->first, main_guard->second,
                                      BoxBytes::copy_of(Str("main").as_bytes()));
    }
    struct sigaction action = {};
    action.sa_sigaction = signal_handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(signum, &action, nullptr);
  }
}

void cleanup() {
  drop_handler(MAIN_ALTSTACK.exchange(nullptr, Ordering::Relaxed));
}

Handler make_handler(bool main_thread, Option<BoxBytes> name) {
  if (!NEED_ALTSTACK.load(Ordering::Relaxed)) return Handler();
  if (!main_thread) record_spawned_guard(::std::move(name));
  return Handler(make_alt_stack());
}

void drop_handler(void* data) {
  if (data != nullptr) {
    const usize p = page();
    const usize size = sigstack_size();
    stack_t disable = {};
    disable.ss_flags = SS_DISABLE;
    disable.ss_size = size;
    ::sigaltstack(&disable, nullptr);
    ::munmap(static_cast<char*>(data) - p, p + size);
  }
  thread_info::delete_current_info();
}

Handler::~Handler() {
  // Without a handler of this library no thread has an alternate stack or a record.
  if (data_ == nullptr && !NEED_ALTSTACK.load(Ordering::Relaxed)) return;
  drop_handler(data_);
}

}  // namespace vela::std::sys::pal::unix::stack_overflow
