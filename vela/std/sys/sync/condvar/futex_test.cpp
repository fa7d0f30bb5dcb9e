#include "vela/std/sys/sync/condvar/futex.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

using vela::Duration;
using vela::std::sys::sync::condvar::futex::Condvar;
using vela::std::sys::sync::mutex::futex::Mutex;

// The notifier takes the mutex the moment the waiter releases it inside `wait` and notifies at
// once, which lands again and again between the waiter's counter read and its sleep. A lost
// notification would show up as a wait that runs into its (generous) limit.
TEST(FutexCondvar, NotifyInTheWindowBeforeTheSleepIsNotLost) {
  constexpr int ROUNDS = 2000;
  Mutex m;
  Condvar cv;
  int turn = 0;  // guarded by m: even = waiter's turn to sleep, odd = notifier's turn
  int timeouts = 0;
  std::thread notifier([&] {
    for (int i = 0; i < ROUNDS; ++i) {
      m.lock();
      while (turn % 2 == 0) {
        m.unlock();
        std::this_thread::yield();
        m.lock();
      }
      ++turn;
      cv.notify_one();
      m.unlock();
    }
  });
  m.lock();
  for (int i = 0; i < ROUNDS; ++i) {
    ++turn;  // odd: the notifier may go once we release the mutex in wait
    while (turn % 2 == 1)
      if (!cv.wait_timeout(m, Duration::from_secs(10))) ++timeouts;
  }
  m.unlock();
  notifier.join();
  EXPECT_EQ(timeouts, 0);
}

TEST(FutexCondvar, TimedWaits) {
  Mutex m;
  Condvar cv;
  m.lock();
  EXPECT_FALSE(cv.wait_timeout(m, Duration::from_millis(20)));  // nobody notifies
  EXPECT_FALSE(m.try_lock());                                   // re-locked
  // A limit too large for the clock: waits without one, and a notification ends it.
  bool ready = false;
  std::thread notifier([&] {
    m.lock();
    ready = true;
    cv.notify_all();
    m.unlock();
  });
  bool woken = true;
  while (!ready) woken = woken && cv.wait_timeout(m, Duration::MAX);
  EXPECT_TRUE(woken);
  m.unlock();
  notifier.join();
}

}  // namespace
