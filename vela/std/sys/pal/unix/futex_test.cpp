#include "vela/std/sys/pal/unix/futex.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace vela::std::sys::pal::unix::futex;
using Clock = std::chrono::steady_clock;

TEST(Futex, WaitReturnsAtOnceWhenTheValueDiffers) {
  Futex word{1};
  EXPECT_TRUE(futex_wait(&word, 0, vela::Duration::from_secs(1000)));
}

TEST(Futex, TimeoutExpires) {
  Futex word{0};
  auto start = Clock::now();
  EXPECT_FALSE(futex_wait(&word, 0, vela::Duration::from_millis(30)));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
}

TEST(Futex, WakeReportsWhetherASleeperWasWoken) {
  Futex word{0};
  EXPECT_FALSE(futex_wake(&word));
  std::thread sleeper([&] {
    while (word.load() == 0) futex_wait(&word, 0);
  });
  // The word is left unchanged, so a woken sleeper goes back to sleep: once it has gone to
  // sleep for the first time, every wake finds it.
  bool woken = false;
  for (int i = 0; i < 2000 && !woken; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    woken = futex_wake(&word);
  }
  EXPECT_TRUE(woken);
  word.store(1);
  futex_wake_all(&word);
  sleeper.join();
}

TEST(Futex, OverflowingTimeoutWaitsWithoutLimit) {
  Futex word{0};
  std::atomic<bool> result{false};
  std::thread sleeper([&] { result = futex_wait(&word, 0, vela::Duration::MAX); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  word.store(1);
  futex_wake_all(&word);
  sleeper.join();
  EXPECT_TRUE(result);  // woken, not timed out
}

TEST(Futex, WakeAllWakesEverySleeper) {
  Futex word{0};
  std::atomic<int> awake{0};
  std::vector<std::thread> sleepers;
  for (int i = 0; i < 8; ++i)
    sleepers.emplace_back([&] {
      while (word.load() == 0) futex_wait(&word, 0);
      ++awake;
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  word.store(1);
  futex_wake_all(&word);
  for (auto& t : sleepers) t.join();
  EXPECT_EQ(awake, 8);
}

// A waker that changes the word and wakes right after the waiter checked it must not be lost:
// the kernel compares the word again under its lock. With a generous timeout, a lost wake-up
// shows up as a timed-out wait.
TEST(Futex, NoWakeUpIsLost) {
  constexpr int ROUNDS = 2000;
  Futex word{0};
  std::atomic<int> timeouts{0};
  std::thread waiter([&] {
    for (vela::u32 round = 0; round < ROUNDS; ++round) {
      const auto limit = vela::Duration::from_secs(2);
      while (word.load(vela::Ordering::Acquire) == round * 2) {
        if (!futex_wait(&word, round * 2, limit)) ++timeouts;
      }
      word.store(round * 2 + 2, vela::Ordering::Release);
      futex_wake(&word);
    }
  });
  for (vela::u32 round = 0; round < ROUNDS; ++round) {
    word.store(round * 2 + 1, vela::Ordering::Release);
    futex_wake(&word);
    const auto limit = vela::Duration::from_secs(2);
    while (word.load(vela::Ordering::Acquire) == round * 2 + 1) {
      if (!futex_wait(&word, round * 2 + 1, limit)) ++timeouts;
    }
  }
  waiter.join();
  EXPECT_EQ(timeouts, 0);
}

}  // namespace
