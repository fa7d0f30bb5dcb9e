/*
 * Checks the mutex through its interface and its raw futex word: the values the word takes when
 * free, held and contended, and that the critical sections of eight threads never overlap.
 */
#include "vela/std/sys/sync/mutex/futex.h"

#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using vela::std::sys::sync::mutex::futex::Mutex;

TEST(FutexMutex, UncontendedStaysBetweenUnlockedAndLocked) {
  Mutex m;
  for (int i = 0; i < 3; ++i) {
    m.lock();
    EXPECT_EQ(m.futex().load(), Mutex::LOCKED);
    // The failed attempt leaves the word at LOCKED, so the unlock below finds no sleeper to wake.
    EXPECT_FALSE(m.try_lock());
    m.unlock();
    EXPECT_EQ(m.futex().load(), Mutex::UNLOCKED);
  }
  EXPECT_TRUE(m.try_lock());
  m.unlock();
}

TEST(FutexMutex, ABlockedLockerMarksTheWordContended) {
  Mutex m;
  m.lock();
  std::thread waiter([&] {
    m.lock();
    m.unlock();
  });
  // The waiter swaps in CONTENDED before it sleeps.
  while (m.futex().load() != Mutex::CONTENDED) std::this_thread::yield();
  // Swaps out CONTENDED and therefore wakes the waiter; without that wake the join below could
  // hang.
  m.unlock();
  waiter.join();
  EXPECT_EQ(m.futex().load(), Mutex::UNLOCKED);
}

TEST(FutexMutex, MutualExclusionUnderContention) {
  Mutex m;
  long counter = 0;  // deliberately not atomic: the lock is what protects it
  int inside = 0;
  bool overlap = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        m.lock();
        if (++inside != 1) overlap = true;
        ++counter;
        --inside;
        m.unlock();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlap);
  EXPECT_EQ(counter, 8 * 20000);
  // Contended lockers take the lock as CONTENDED, yet the last unlock still stores 0.
  EXPECT_EQ(m.futex().load(), Mutex::UNLOCKED);
}

}  // namespace
