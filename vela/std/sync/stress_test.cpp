// Every lock under many threads, bounded in iterations: mutual exclusion holds, readers see
// consistent data, and no wake-up is lost (a lost one shows up as a wait that runs into its
// generous limit, counted, or as a thread that never finishes).
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vela/std/sync/barrier.h"
#include "vela/std/sync/condvar.h"
#include "vela/std/sync/mutex.h"
#include "vela/std/sync/once_lock.h"
#include "vela/std/sync/reentrant_lock.h"
#include "vela/std/sync/rwlock.h"
#include "vela/std/sys/sync/thread_parking/futex.h"

namespace {

using vela::Duration;
namespace sync = vela::std::sync;

constexpr int THREADS = 8;
#if defined(VELA_SANITIZED)
constexpr int SCALE = 1;  // sanitizers slow every access down
#else
constexpr int SCALE = 4;
#endif

template <class F>
void run_threads(int n, F body) {
  std::vector<std::thread> threads;
  for (int t = 0; t < n; ++t) threads.emplace_back(body, t);
  for (auto& t : threads) t.join();
}

TEST(LockStress, MutexExcludes) {
  constexpr int ITERS = 5000 * SCALE;
  struct Counter {
    long value = 0;
    int inside = 0;
  };
  sync::Mutex<Counter> m;
  std::atomic<int> overlaps{0};
  run_threads(THREADS, [&](int) {
    for (int i = 0; i < ITERS; ++i) {
      auto g = m.lock().unwrap();
      if (++g->inside != 1) ++overlaps;
      ++g->value;
      --g->inside;
    }
  });
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(m.lock().unwrap()->value, long{THREADS} * ITERS);
}

TEST(LockStress, RwLockReadersSeeWholeWrites) {
  constexpr int ITERS = 3000 * SCALE;
  struct Pair {
    long a = 0, b = 0;
  };
  sync::RwLock<Pair> l;
  std::atomic<int> torn{0};
  run_threads(THREADS, [&](int t) {
    for (int i = 0; i < ITERS; ++i) {
      if (t % 4 == 0) {
        auto w = l.write().unwrap();
        ++w->a;
        ++w->b;
      } else if (t == 1 && i % 8 == 0) {  // one downgrading writer
        auto w = l.write().unwrap();
        ++w->a;
        auto r = sync::RwLockWriteGuard<Pair>::downgrade(std::move(w));
        if (r->a != r->b + 1) ++torn;
        // Finish the write under a fresh write lock: b catches up.
        { auto drop = std::move(r); }
        ++l.write().unwrap()->b;
      } else {
        auto r = l.read().unwrap();
        if (r->a != r->b && r->a != r->b + 1) ++torn;
      }
    }
  });
  EXPECT_EQ(torn, 0);
  auto r = l.read().unwrap();
  EXPECT_EQ(r->a, r->b);
}

// A bounded queue of one slot between producers and consumers, each side waiting on its own
// condition variable with notify_one: a lost notification stalls one side.
TEST(LockStress, CondvarLosesNoWakeUp) {
  constexpr int ITEMS = 2000 * SCALE;
  struct Slot {
    bool full = false;
    long sum = 0;
    int taken = 0;
  };
  sync::Mutex<Slot> m;
  sync::Condvar not_empty, not_full;
  std::atomic<int> timeouts{0};
  const Duration limit = Duration::from_secs(20);
  run_threads(THREADS, [&](int t) {
    const bool producer = t % 2 == 0;
    for (int i = 0; i < ITEMS; ++i) {
      auto g = m.lock().unwrap();
      while (g->full == producer) {
        auto w = (producer ? not_full : not_empty).wait_timeout(std::move(g), limit).unwrap();
        if (w.result.timed_out()) ++timeouts;
        g = std::move(w.guard);
      }
      if (producer) {
        g->full = true;
        g->sum += i;
        not_empty.notify_one();
      } else {
        g->full = false;
        ++g->taken;
        not_full.notify_one();
      }
    }
  });
  EXPECT_EQ(timeouts, 0);
  EXPECT_EQ(m.lock().unwrap()->taken, THREADS / 2 * ITEMS);
}

TEST(LockStress, ReentrantLockExcludesOtherThreads) {
  constexpr int ITERS = 3000 * SCALE;
  sync::ReentrantLock<vela::Unit> lock;
  long counter = 0;
  int inside = 0;
  std::atomic<int> overlaps{0};
  run_threads(THREADS, [&](int) {
    for (int i = 0; i < ITERS; ++i) {
      auto outer = lock.lock();
      auto inner = lock.lock();
      if (++inside != 1) ++overlaps;
      ++counter;
      --inside;
    }
  });
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(counter, long{THREADS} * ITERS);
}

TEST(LockStress, OnceLockInitializesOncePerCell) {
  constexpr int ROUNDS = 50 * SCALE;
  for (int round = 0; round < ROUNDS; ++round) {
    sync::OnceLock<int> cell;
    sync::Barrier start(THREADS);
    std::atomic<int> runs{0}, wrong{0};
    run_threads(THREADS, [&](int t) {
      start.wait();
      if (cell.get_or_init([&] { return ++runs, t + 100; }) < 100) ++wrong;
    });
    ASSERT_EQ(runs, 1);
    ASSERT_EQ(wrong, 0);
  }
}

// Two threads hand a turn back and forth through each other's parker.
TEST(LockStress, ParkerHandsOffWithoutLosingTokens) {
  constexpr int ROUNDS = 5000 * SCALE;
  using vela::std::sys::sync::thread_parking::futex::Parker;
  Parker parkers[2];
  std::atomic<int> turn{0};
  run_threads(2, [&](int me) {
    for (int i = 0; i < ROUNDS; ++i) {
      while (turn.load(std::memory_order_acquire) % 2 != me) parkers[me].park();
      turn.fetch_add(1, std::memory_order_release);
      parkers[1 - me].unpark();
    }
  });
  EXPECT_EQ(turn, 2 * ROUNDS);
}

}  // namespace
