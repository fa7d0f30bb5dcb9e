// The locks, one-time cells, thread-local values and the monotonic clock beside their peers:
// pthread, the C++ standard library and (where installed) absl::Mutex. Names are
// "<job>/<implementation>"; bench/ratios.py divides the library's time by the best peer's.
#include <pthread.h>
#include <time.h>

#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include <benchmark/benchmark.h>

#if defined(VELA_BENCH_HAVE_ABSL)
#include <absl/synchronization/mutex.h>
#endif

#include "vela/std/sync/condvar.h"
#include "vela/std/sync/lazy_lock.h"
#include "vela/std/sync/mutex.h"
#include "vela/std/sync/once_lock.h"
#include "vela/std/sync/rwlock.h"
#include "vela/std/thread/local.h"
#include "vela/std/time/instant.h"

namespace {

namespace sync = vela::std::sync;

// ---- Contended mutex: every thread increments one shared counter under the lock. ----

// A little work inside and outside the lock, so that threads really meet on it.
inline void work(long& x) {
  // DoNotOptimize makes every addition really happen; without it the compiler could fold the loop
  // into a single x += 28 (0+1+...+7), and both the lock hold time and the gap between holds would
  // shrink.
  for (int i = 0; i < 8; ++i) benchmark::DoNotOptimize(x += i);
}

sync::Mutex<long> VELA_MUTEX(0);
void mutex_vela(benchmark::State& state) {
  // Each benchmark thread runs this function with its own local, so the work outside the lock
  // touches no shared data and does not add contention of its own.
  long local = 0;
  for (auto _ : state) {
    {
      // The guard dereferences to the protected long and unlocks when the inner braces close, so
      // work(local) below runs with the lock free for other threads.
      auto g = VELA_MUTEX.lock().unwrap();
      work(*g);
    }
    work(local);
  }
}

// The low-level futex mutex alone, without the guard and poisoning layer.
vela::std::sys::sync::mutex::futex::Mutex RAW_MUTEX;
// A plain long is enough, because it is touched only between RAW_MUTEX.lock() and unlock(); here
// nothing ties the value to its lock, so that pairing must be kept by hand.
long RAW_COUNTER = 0;
void mutex_vela_raw(benchmark::State& state) {
  long local = 0;
  for (auto _ : state) {
    RAW_MUTEX.lock();
    work(RAW_COUNTER);
    RAW_MUTEX.unlock();
    work(local);
  }
}

pthread_mutex_t PTHREAD_MUTEX = PTHREAD_MUTEX_INITIALIZER;
long PTHREAD_COUNTER = 0;
void mutex_pthread(benchmark::State& state) {
  long local = 0;
  for (auto _ : state) {
    pthread_mutex_lock(&PTHREAD_MUTEX);
    work(PTHREAD_COUNTER);
    pthread_mutex_unlock(&PTHREAD_MUTEX);
    work(local);
  }
}

std::mutex STD_MUTEX;
long STD_COUNTER = 0;
void mutex_std(benchmark::State& state) {
  long local = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> g(STD_MUTEX);
      work(STD_COUNTER);
    }
    work(local);
  }
}

#if defined(VELA_BENCH_HAVE_ABSL)
absl::Mutex ABSL_MUTEX;
long ABSL_COUNTER = 0;
void mutex_absl(benchmark::State& state) {
  long local = 0;
  for (auto _ : state) {
    {
      absl::MutexLock g(&ABSL_MUTEX);
      work(ABSL_COUNTER);
    }
    work(local);
  }
}
#endif

// Registers one function for 2, 4 and 8 threads. Wall time is used because a thread asleep on a
// lock burns no CPU time, which would make heavy blocking look cheap. Every peer must go through
// this macro so that the thread counts match.
#define CONTENDED(fn, name) \
  BENCHMARK(fn)->Name(name)->Threads(2)->Threads(4)->Threads(8)->UseRealTime()
CONTENDED(mutex_vela, "mutex_contended/vela");
CONTENDED(mutex_vela_raw, "mutex_contended/vela_raw");
CONTENDED(mutex_pthread, "mutex_contended/pthread_mutex");
CONTENDED(mutex_std, "mutex_contended/std_mutex");
#if defined(VELA_BENCH_HAVE_ABSL)
CONTENDED(mutex_absl, "mutex_contended/absl_mutex");
#endif

// ---- Read-mostly reader-writer lock: one write in 64 operations. ----

constexpr int WRITE_EVERY = 64;

sync::RwLock<long> VELA_RWLOCK(0);
void rwlock_vela(benchmark::State& state) {
  long n = 0, seen = 0;
  for (auto _ : state) {
    // The counter is per thread and incremented before the test, so iterations 1 to 63 read and
    // the 64th writes; the one-in-64 mix therefore holds at any thread count.
    if (++n % WRITE_EVERY == 0) {
      // The guard is a temporary that lives until the end of the full expression, so the write
      // lock covers just this increment. The read branch below works the same way.
      ++*VELA_RWLOCK.write().unwrap();
    } else {
      seen += *VELA_RWLOCK.read().unwrap();
    }
  }
  // Using the sum after the loop keeps the compiler from discarding the reads made under the lock.
  benchmark::DoNotOptimize(seen);
}

pthread_rwlock_t PTHREAD_RWLOCK = PTHREAD_RWLOCK_INITIALIZER;
long PTHREAD_RW_VALUE = 0;
void rwlock_pthread(benchmark::State& state) {
  long n = 0, seen = 0;
  for (auto _ : state) {
    if (++n % WRITE_EVERY == 0) {
      pthread_rwlock_wrlock(&PTHREAD_RWLOCK);
      ++PTHREAD_RW_VALUE;
    } else {
      pthread_rwlock_rdlock(&PTHREAD_RWLOCK);
      seen += PTHREAD_RW_VALUE;
    }
    // One call serves both branches, since pthread_rwlock_unlock releases whichever kind of lock
    // the thread holds.
    pthread_rwlock_unlock(&PTHREAD_RWLOCK);
  }
  benchmark::DoNotOptimize(seen);
}

std::shared_mutex STD_SHARED;
long STD_SHARED_VALUE = 0;
void rwlock_std(benchmark::State& state) {
  long n = 0, seen = 0;
  for (auto _ : state) {
    if (++n % WRITE_EVERY == 0) {
      std::unique_lock<std::shared_mutex> g(STD_SHARED);
      ++STD_SHARED_VALUE;
    } else {
      std::shared_lock<std::shared_mutex> g(STD_SHARED);
      seen += STD_SHARED_VALUE;
    }
  }
  benchmark::DoNotOptimize(seen);
}

CONTENDED(rwlock_vela, "rwlock_read_mostly/vela");
CONTENDED(rwlock_pthread, "rwlock_read_mostly/pthread_rwlock");
CONTENDED(rwlock_std, "rwlock_read_mostly/std_shared_mutex");

// ---- Condition-variable ping-pong: one iteration is a round trip between two threads. ----

void pingpong_vela(benchmark::State& state) {
  sync::Mutex<long> turn(0);  // even: the benchmark thread's turn; odd: the partner's
  sync::Condvar cv;
  // Shared by both threads without being atomic, so it may be read or written only while turn's
  // lock is held.
  bool stop = false;
  std::thread partner([&] {
    auto g = turn.lock().unwrap();
    for (;;) {
      // wait_while sleeps as long as the predicate is true, the reverse of the
      // std::condition_variable predicate in the peer below. The guard is moved in and handed
      // back, so the lock is held again when the predicates and stop are examined.
      g = cv.wait_while(std::move(g), [&](long& t) { return t % 2 == 0 && !stop; }).unwrap();
      if (stop) return;
      ++*g;
      cv.notify_one();
    }
  });
  for (auto _ : state) {
    auto g = turn.lock().unwrap();
    // One round trip raises turn by two: from 0 this thread makes it 1, the partner makes it 2,
    // and the wait below ends because 2 is even. The partner cannot go on at the notify itself,
    // only once the wait releases the lock.
    ++*g;
    cv.notify_one();
    g = cv.wait_while(std::move(g), [](long& t) { return t % 2 == 1; }).unwrap();
  }
  {
    // After the last iteration turn is even, so the partner is waiting or about to wait. Setting
    // stop under the lock means the change cannot fall between its check and its sleep. The braces
    // release the lock before join; holding it there would deadlock, as the partner needs it to
    // return.
    auto g = turn.lock().unwrap();
    stop = true;
    cv.notify_one();
  }
  partner.join();
}
// Wall time is needed because much of a round trip is spent asleep, waiting for the partner.
BENCHMARK(pingpong_vela)->Name("condvar_pingpong/vela")->UseRealTime();

void pingpong_std(benchmark::State& state) {
  std::mutex m;
  std::condition_variable cv;
  long turn = 0;
  bool stop = false;
  std::thread partner([&] {
    std::unique_lock<std::mutex> g(m);
    for (;;) {
      // Here the predicate states when to stop waiting: turn is odd or stop is set, the exact
      // negation of the wait_while condition above.
      cv.wait(g, [&] { return turn % 2 == 1 || stop; });
      if (stop) return;
      ++turn;
      cv.notify_one();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> g(m);
    ++turn;
    cv.notify_one();
    cv.wait(g, [&] { return turn % 2 == 0; });
  }
  {
    std::lock_guard<std::mutex> g(m);
    stop = true;
    cv.notify_one();
  }
  partner.join();
}
BENCHMARK(pingpong_std)->Name("condvar_pingpong/std_condition_variable")->UseRealTime();

// ---- One-time cells, read after initialization. ----

__attribute__((noinline)) long make_value() {
  return 42;
}

sync::OnceLock<long> ONCE_LOCK;
void cell_once_lock(benchmark::State& state) {
  // Only the first call can run make_value; later iterations measure the check that the cell is
  // already filled.
  for (auto _ : state) benchmark::DoNotOptimize(ONCE_LOCK.get_or_init(make_value));
}
sync::LazyLock<long> LAZY_LOCK(make_value);
void cell_lazy_lock(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(*LAZY_LOCK);
}
struct Held {
  long v;
  // Calling a function that is not constexpr makes this a run-time initialization, so the static
  // below is set up on first use and later calls pay for a check, as with the cells above.
  Held() : v(make_value()) {}
};
const Held& function_local_static() {
  static Held held;
  return held;
}
void cell_static(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(function_local_static().v);
}
BENCHMARK(cell_once_lock)->Name("initialized_cell/vela_once_lock");
BENCHMARK(cell_lazy_lock)->Name("initialized_cell/vela_lazy_lock");
BENCHMARK(cell_static)->Name("initialized_cell/function_local_static");

// ---- Thread-local values with a destructor. ----

struct WithDtor {
  long v = 1;
  WithDtor() = default;
  // Declaring the move constructor removes the implicit copy, so the type can only be moved. A
  // moved-from object keeps its value and still runs its destructor.
  WithDtor(WithDtor&& o) noexcept : v(o.v) {}
  // A destructor with a visible effect cannot be dropped as trivial, so both thread-local variants
  // must arrange for it to run at thread exit.
  ~WithDtor() { benchmark::DoNotOptimize(v); }
};
VELA_THREAD_LOCAL(WithDtor, VELA_TLS);
void tls_vela(benchmark::State& state) {
  // The value is reachable only inside the callback, which gets a reference to the calling
  // thread's own instance.
  for (auto _ : state) VELA_TLS.with([](WithDtor& w) { benchmark::DoNotOptimize(++w.v); });
}
thread_local WithDtor CPP_TLS;
void tls_cpp(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(++CPP_TLS.v);
}
BENCHMARK(tls_vela)->Name("thread_local_with/vela");
BENCHMARK(tls_cpp)->Name("thread_local_with/cpp_thread_local");

// ---- The monotonic clock. ----

void now_vela(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vela::std::time::Instant::now());
}
void now_clock_gettime(benchmark::State& state) {
  for (auto _ : state) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(now_vela)->Name("instant_now/vela");
BENCHMARK(now_clock_gettime)->Name("instant_now/clock_gettime");

}  // namespace

BENCHMARK_MAIN();
