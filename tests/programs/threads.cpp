// Whole-process behaviour of threads: ids and names from the start of a process, panic reports
// of spawned threads, the stack-size rules, spawn failures, sleeping, the fatal errors, and the
// current thread while its thread-local data is destroyed. argv[1] picks the scenario.
//
// The program interposes three C library calls that the library makes through the dynamic
// linker, to watch and steer them: pthread_attr_setstacksize (refusing sizes on request),
// pthread_create (failing on request) and nanosleep (counting calls and interruptions).
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "vela/core/panicking/panic.h"
#include "vela/format.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/payloads.h"
#include "vela/std/rt/rt.h"
#include "vela/std/sync/mpsc/mpsc.h"
#include "vela/std/sys/thread_local/guard.h"
#include "vela/std/thread/builder.h"
#include "vela/std/thread/current.h"
#include "vela/std/thread/functions.h"

namespace {

namespace thread = vela::std::thread;
using vela::Duration;
using vela::Str;

constexpr vela::Location SITE{"src/worker.vl", 4, 9};

enum class StackRule { Accept, RefuseUnaligned, RefuseAll };
std::atomic<StackRule> stack_rule{StackRule::Accept};
std::atomic<bool> fail_create{false};
std::atomic<size_t> last_stack_request{0};
std::atomic<int> nanosleep_calls{0};
std::atomic<int> nanosleep_interrupted{0};

std::string text(const vela::String& s) {
  return std::string(s.data(), s.len());
}

void print_tid() {
  dprintf(1, "tid=%ld\n", static_cast<long>(syscall(SYS_gettid)));
}

}  // namespace

extern "C" int pthread_attr_setstacksize(pthread_attr_t* attr, size_t size) {
  using Real = int (*)(pthread_attr_t*, size_t);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_attr_setstacksize"));
  const long page = sysconf(_SC_PAGESIZE);
  last_stack_request = size;
  int r;
  switch (stack_rule.load()) {
    case StackRule::RefuseAll:
      r = EINVAL;
      break;
    case StackRule::RefuseUnaligned:
      r = size % static_cast<size_t>(page) != 0 ? EINVAL : real(attr, size);
      break;
    default:
      return real(attr, size);
  }
  dprintf(1, "setstacksize(%s) -> %s\n", size % static_cast<size_t>(page) == 0 ? "pages" : "odd",
          r == 0 ? "0" : "EINVAL");
  return r;
}

// A sanitizer runtime linked into this program defines its pthread_create wrapper under this name
// as well; the definition below replaces the wrapper, so it forwards there, since a thread started
// past the wrapper is one the sanitizer does not know (the thread sanitizer crashes in it).
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                                            void*) __attribute__((weak));

extern "C" int pthread_create(pthread_t* t, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) {
  using Real = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static Real real = __interceptor_pthread_create != nullptr
                         ? &__interceptor_pthread_create
                         : reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_create"));
  if (fail_create.load()) return EAGAIN;
  return real(t, attr, start, arg);
}

extern "C" int nanosleep(const struct timespec* req, struct timespec* rem) {
  using Real = int (*)(const struct timespec*, struct timespec*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "nanosleep"));
  ++nanosleep_calls;
  int r = real(req, rem);
  if (r == -1 && errno == EINTR) ++nanosleep_interrupted;
  return r;
}

#if !defined(VELA_SANITIZED)
extern "C" void* __libc_malloc(size_t);
namespace {
std::atomic<bool> current_in_malloc{false};
}
// While armed, the next allocation asks for the current thread, as a global allocator that
// uses thread-locals would. (Sanitizers bring their own allocator; the scenario is skipped
// there.)
extern "C" void* malloc(size_t n) {
  if (current_in_malloc.exchange(false)) (void)thread::current::current();
  return __libc_malloc(n);
}
#endif

namespace {

void on_alarm(int) {}

// A pthread key made after the library's own exit key: its destructor runs after the thread's
// handle was released.
pthread_key_t late_key;
bool late_park = false;

void late_destructor(void*) {
  auto r = vela::std::panic::catch_unwind([] { (void)thread::current::current(); });
  if (r.is_err()) {
    Str m = vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(r.error()));
    dprintf(1, "current: %.*s\n", static_cast<int>(m.len()), m.data());
  }
  thread::Thread fresh = thread::current::current_or_unnamed();
  dprintf(1, "current_or_unnamed: id %s, name %s\n",
          fresh.id().as_u64() == thread::current::id::ID ? "kept" : "new",
          fresh.name().is_none() ? "none" : "some");
  // Channels still block and wake through a temporary handle.
  auto [tx, rx] = vela::std::sync::mpsc::channel<int>();
  const bool timed_out = rx.recv_timeout(Duration::from_millis(1)).is_err();
  tx.send(7).unwrap();
  dprintf(1, "channel: %s, then %d\n", timed_out ? "timed out" : "?", rx.recv().unwrap());
  if (late_park) thread::park_timeout(Duration::from_millis(1));
}

struct PanicsOnDrop {
  bool live = true;
  PanicsOnDrop() = default;
  PanicsOnDrop(PanicsOnDrop&& o) noexcept : live(o.live) { o.live = false; }
  ~PanicsOnDrop() noexcept(false) {
    if (live) vela::core::panicking::panic("result drop", SITE);
  }
};

int run(const char* scenario) {
  if (strcmp(scenario, "identity") == 0) {
    // The main thread's handle: id 1 (the first id of the process) and the name "main".
    thread::Thread main = thread::current::current();
    dprintf(1, "%s\n", text(vela::format("{:?}", main)).c_str());
    const vela::Slice<vela::u8> cname = main.cname()->to_bytes_with_nul();
    dprintf(1, "cname bytes %zu, last %d\n", cname.len(), cname[cname.len() - 1]);
    auto h = thread::spawn([] { return thread::current::current().id().as_u64(); });
    const vela::u64 child = std::move(h).join().unwrap();
    dprintf(1, "child id %llu, next %llu\n", static_cast<unsigned long long>(child),
            static_cast<unsigned long long>(thread::ThreadId::new_().as_u64()));
    return 0;
  }
  if (strcmp(scenario, "panic_named") == 0 || strcmp(scenario, "panic_unnamed") == 0) {
    auto b = thread::Builder();
    if (strcmp(scenario, "panic_named") == 0) b = std::move(b).name("worker-with-a-long-name");
    auto h = std::move(b)
                 .spawn([] {
                   print_tid();
                   vela::core::panicking::panic("worker failed", SITE);
                 })
                 .unwrap();
    dprintf(1, "joined: %s\n", std::move(h).join().is_err() ? "Err" : "Ok");
    return 0;
  }
  if (strcmp(scenario, "stack_rounding") == 0) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    stack_rule = StackRule::RefuseUnaligned;
    auto h = thread::Builder().stack_size(3 * 1024 * 1024 + 1).spawn([] {
      pthread_attr_t attr;
      pthread_getattr_np(pthread_self(), &attr);
      size_t size = 0;
      pthread_attr_getstacksize(&attr, &size);
      pthread_attr_destroy(&attr);
      return size;
    });
    const size_t size = std::move(h.unwrap()).join().unwrap();
    dprintf(1, "stack: %s\n", size >= 3 * 1024 * 1024 + page ? "rounded up" : "too small");
    stack_rule = StackRule::RefuseAll;
    auto refused = thread::Builder().stack_size(4 * 1024 * 1024).spawn([] {});
    dprintf(1, "refused: %s\n", text(vela::format("{:?}", refused.error())).c_str());
    return 0;
  }
  if (strcmp(scenario, "min_stack") == 0) {
    // Computed once: a later change of the variable is not seen.
    const size_t first = thread::Builder::min_stack();
    setenv("VELA_MIN_STACK", "12345678", 1);
    dprintf(1, "min_stack %zu, again %zu, cached %zu\n", first, thread::Builder::min_stack(),
            thread::Builder::MIN.load() - 1);
    thread::spawn([] {}).join().unwrap();
    const size_t asked = last_stack_request.load();
    dprintf(1, "thread stack: %s\n",
            asked == first  ? "that"
            : asked > first ? "raised to the minimum"
                            : "smaller");
    thread::Builder().stack_size(1).spawn([] {}).unwrap().join().unwrap();
    dprintf(1, "one-byte request: %s\n", last_stack_request.load() > 1 ? "raised" : "kept");
    return 0;
  }
  if (strcmp(scenario, "spawn_fails") == 0) {
    fail_create = true;
    auto r = vela::std::panic::catch_unwind([] { (void)thread::spawn([] {}); });
    Str m = vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(r.error()));
    dprintf(1, "%.*s\n", static_cast<int>(m.len()), m.data());
    return 0;
  }
  if (strcmp(scenario, "sleep") == 0) {
    thread::sleep(Duration::ZERO);
    thread::sleep_ms(0);
    dprintf(1, "zero: %d calls\n", nanosleep_calls.load());
    struct sigaction action = {};
    action.sa_handler = on_alarm;  // no SA_RESTART: the alarm interrupts nanosleep
    sigaction(SIGALRM, &action, nullptr);
    struct itimerval every_20ms = {{0, 20000}, {0, 20000}};
    setitimer(ITIMER_REAL, &every_20ms, nullptr);
    const auto start = vela::std::time::Instant::now();
    thread::sleep(Duration::from_millis(200));
    const Duration slept = start.elapsed();
    struct itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    dprintf(1, "interrupted: %s, whole duration: %s\n",
            nanosleep_interrupted.load() > 0 ? "yes" : "no",
            slept >= Duration::from_millis(200) ? "yes" : "no");
    return 0;
  }
  if (strcmp(scenario, "tls_destroyed") == 0 || strcmp(scenario, "park_destroyed") == 0) {
    late_park = strcmp(scenario, "park_destroyed") == 0;
    // The first spawned thread makes the library's exit key; the program's key must come
    // after it in the C library's order (the library leaves key 0 unused, so the first free
    // key may lie below its own).
    thread::spawn([] {}).join().unwrap();
    do {
      pthread_key_create(&late_key, late_destructor);
    } while (late_key <= vela::std::sys::thread_local_::guard::DTORS.load());
    thread::spawn([] {
      (void)thread::current::current();
      pthread_setspecific(late_key, reinterpret_cast<void*>(1));
    })
        .join()
        .unwrap();
    dprintf(1, "joined\n");
    return 0;
  }
#if !defined(VELA_SANITIZED)
  if (strcmp(scenario, "current_while_made") == 0) {
    // A thread of the C library's own, whose handle is made on its first current().
    pthread_t t;
    pthread_create(
        &t, nullptr,
        [](void*) -> void* {
          current_in_malloc = true;
          (void)thread::current::current();
          return nullptr;
        },
        nullptr);
    pthread_join(t, nullptr);
    return 0;
  }
#endif
  if (strcmp(scenario, "result_drop_panics") == 0) {
    {
      auto h = thread::spawn([] { return PanicsOnDrop(); });
    }  // detached: the thread drops it
    thread::sleep(Duration::from_secs(30));
    return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* scenario = argc > 1 ? argv[1] : "";
  return vela::std::rt::lang_start([&] { return run(scenario); }, argc, argv);
}
