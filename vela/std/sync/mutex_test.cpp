// The poisoning Mutex, RwLock and Condvar: poisoning, the error values and their texts, the
// Debug forms, and the non-poisoning Condvar.
#include "vela/std/sync/mutex.h"

#include <thread>

#include <gtest/gtest.h>

#include "tests/harness/panic_text.h"
#include "vela/core/panicking/panic.h"
#include "vela/std/sync/condvar.h"
#include "vela/std/sync/rwlock.h"

namespace {

using vela::Duration;
using vela::test::panic_text;
using vela::test::S;
namespace sync = vela::std::sync;

// Poisons `lock` by letting a guard be dropped during unwinding: the guard is made before the
// panic, so it recorded "not panicking", and its drop then sees a panicking thread and sets the
// flag. The same drop unlocks, and `catch_unwind` ends the panic here, so the caller can go on
// using the lock.
template <class Lock, class Take>
void poison_by_panicking(const Lock& lock, Take take) {
  auto r = vela::std::panic::catch_unwind([&] {
    // The guard needs a name: a discarded temporary would unlock before the panic and leave
    // nothing to poison.
    auto g = take(lock);
    vela::core::panicking::panic("holder failed");
  });
  ASSERT_TRUE(r.is_err());
}

TEST(Mutex, LockGivesExclusiveAccess) {
  sync::Mutex<int> m(5);
  {
    auto g = m.lock().unwrap();
    *g += 1;
    // Has to be `try_lock`: a plain `lock` would wait for `g`, which this same thread holds.
    auto busy = m.try_lock();
    ASSERT_TRUE(busy.is_err());
    EXPECT_TRUE(busy.error().is_would_block());
    EXPECT_EQ(S(vela::format("{} / {:?}", busy.error(), busy.error())),
              "try_lock failed because the operation would block / WouldBlock");
    // Formatting makes its own `try_lock`, so with `g` alive it prints the placeholder instead of
    // blocking.
    EXPECT_EQ(S(vela::format("{:?}", m)), "Mutex { data: <locked>, poisoned: false, .. }");
  }
  EXPECT_EQ(S(vela::format("{:?}", m)), "Mutex { data: 6, poisoned: false, .. }");
  // The temporary guard is gone at the end of this statement, which leaves the mutex free for the
  // next one.
  EXPECT_EQ(*m.try_lock().unwrap(), 6);
  EXPECT_EQ(std::move(m).into_inner().unwrap(), 6);
}

TEST(Mutex, PanicWhileHoldingPoisonsButStillLocks) {
  sync::Mutex<int> m(1);
  // A guard made while the thread was already panicking does not poison on its own drop.
  poison_by_panicking(m, [](const sync::Mutex<int>& l) { return l.lock().unwrap(); });
  EXPECT_TRUE(m.is_poisoned());

  // The error carries a live guard, so the mutex stays locked through the text checks until that
  // guard is dropped.
  auto r = m.lock();
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(S(vela::format("{}", r.error())), "poisoned lock: another task failed inside");
  // The text has 41 characters, so width 45 with right alignment puts 4 spaces in front.
  EXPECT_EQ(S(vela::format("[{:>45}]", r.error())),
            "[    poisoned lock: another task failed inside]");
  EXPECT_EQ(S(vela::format("{:?}", r.error())), "PoisonError { .. }");
  {
    // Moving the guard out leaves the one in `r` with a null lock, so `g` alone unlocks at the end
    // of the block. Otherwise the `try_lock` below would report WouldBlock instead of Poisoned.
    auto g = std::move(r).error().into_inner();  // the lock is held all the same
    EXPECT_EQ(*g, 1);
    *g = 2;
  }
  {
    auto t = m.try_lock();  // holds the lock while it lives
    ASSERT_TRUE(t.is_err());
    EXPECT_TRUE(t.error().is_poisoned());
    EXPECT_EQ(S(vela::format("{:?} / {}", t.error(), t.error())),
              "Poisoned(..) / poisoned lock: another task failed inside");
  }
  // Poisoning does not hide the data: the attempt fails with the guard inside, and `debug_lock`
  // reads the 2 through it.
  EXPECT_EQ(S(vela::format("{:?}", m)), "Mutex { data: 2, poisoned: true, .. }");
  EXPECT_EQ(panic_text([&] { (void)m.lock().unwrap(); }),
            "called `Result::unwrap()` on an `Err` value: PoisonError { .. }");
  // Resets the flag only; the data stays as it was. Locking alone, as done several times above,
  // never clears it.
  m.clear_poison();
  EXPECT_TRUE(m.lock().is_ok());
}

TEST(RwLock, OnlyWriteGuardsPoison) {
  sync::RwLock<int> l(3);
  poison_by_panicking(l, [](const sync::RwLock<int>& x) { return x.read().unwrap(); });
  EXPECT_FALSE(l.is_poisoned());
  {
    auto r1 = l.read().unwrap();
    auto r2 = l.try_read().unwrap();
    EXPECT_EQ(*r1 + *r2, 6);
    // Fails because `r1` and `r2` still share the lock, not because of poisoning.
    EXPECT_TRUE(l.try_write().error().is_would_block());
    EXPECT_EQ(S(vela::format("{:?}", l)), "RwLock { data: 3, poisoned: false, .. }");
  }
  {
    auto w = l.write().unwrap();
    *w = 4;
    EXPECT_EQ(S(vela::format("{:?}", l)), "RwLock { data: <locked>, poisoned: false, .. }");
    auto r = sync::RwLockWriteGuard<int>::downgrade(std::move(w));
    EXPECT_EQ(*r, 4);
    EXPECT_TRUE(l.try_read().is_ok());  // downgraded: readers share it now
    EXPECT_TRUE(l.try_write().is_err());
  }
  // Must come after the block above: while `r` lives, `write` could not get the lock.
  poison_by_panicking(l, [](const sync::RwLock<int>& x) { return x.write().unwrap(); });
  EXPECT_TRUE(l.is_poisoned());
  EXPECT_TRUE(l.read().is_err());
  EXPECT_TRUE(l.try_write().error().is_poisoned());
  EXPECT_EQ(S(vela::format("{:?}", l)), "RwLock { data: 4, poisoned: true, .. }");
}

TEST(Condvar, WaitHandsTheGuardBackAndReportsTimeouts) {
  sync::Mutex<bool> ready(false);
  sync::Condvar cv;
  EXPECT_EQ(S(vela::format("{:?}", cv)), "Condvar { .. }");
  std::thread setter([&] {
    *ready.lock().unwrap() = true;
    cv.notify_one();
  });
  // The predicate says when to keep waiting, so the wait ends once the flag is true.
  auto g = cv.wait_while(ready.lock().unwrap(), [](bool& r) { return !r; }).unwrap();
  EXPECT_TRUE(*g);
  // Joining with `g` held cannot deadlock: the flag was seen true under the lock, so the setter
  // has already finished its only locking.
  setter.join();

  // The setter has been joined and nobody else notifies, so only the time limit ends this wait.
  auto timed = cv.wait_timeout(std::move(g), Duration::from_millis(10)).unwrap();
  EXPECT_TRUE(timed.result.timed_out());
  EXPECT_EQ(S(vela::format("{:?}", timed.result)), "WaitTimeoutResult(true)");
  // The flag is true, so this predicate asks to wait on and the 10 ms run out; the next call
  // inverts it and is satisfied at once, well inside its 10 seconds.
  auto still =
      cv.wait_timeout_while(std::move(timed.guard), Duration::from_millis(10), [](bool& r) {
          return r;
        }).unwrap();
  EXPECT_TRUE(still.result.timed_out());
  auto done = cv.wait_timeout_while(std::move(still.guard), Duration::from_secs(10), [](bool& r) {
                  return !r;
                }).unwrap();
  EXPECT_FALSE(done.result.timed_out());
}

TEST(Condvar, PoisonedMutexComesBackAsPoisonError) {
  sync::Mutex<int> m(0);
  sync::Condvar cv;
  poison_by_panicking(m, [](const sync::Mutex<int>& l) { return l.lock().unwrap(); });
  auto g = std::move(m.lock()).error().into_inner();
  // Nobody panics during this wait; the error reflects the flag the mutex already had.
  auto r = cv.wait_timeout(std::move(g), Duration::from_millis(1));
  EXPECT_TRUE(r.is_err());
}

TEST(NonpoisonCondvar, WaitsOnAnyGuard) {
  sync::Mutex<int> m(0);
  sync::nonpoison::Condvar cv;
  EXPECT_EQ(S(vela::format("{:?}", cv)), "Condvar { .. }");
  std::thread t([&] {
    for (int i = 0; i < 3; ++i) {
      *m.lock().unwrap() += 1;
      cv.notify_all();
    }
  });
  auto g = m.lock().unwrap();
  // Takes `g` by reference, so the same guard is used again below. Wake-ups at 1 and 2 do not
  // satisfy the predicate; only 3 does.
  cv.wait_while(g, [](int& n) { return n < 3; });
  EXPECT_EQ(*g, 3);
  EXPECT_TRUE(cv.wait_timeout(g, Duration::from_millis(5)).timed_out());
  t.join();
}

}  // namespace
