/*
 * Exercises the one-time initializer with real threads and real panics, reading the raw word to
 * confirm each end state. The cases cover a single run with concurrent callers, poisoning by panic
 * or by request, recovery when poisoning is ignored, and sleepers being woken by both success and
 * failure. Panics are caught inside the thread that raises them, so the test can inspect the
 * result.
 */
#include "vela/std/sys/sync/once/futex.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vela/core/panicking/panic.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/payloads.h"

namespace {

using namespace vela::std::sys::sync::once::futex;

vela::Str payload_text(const vela::AnyBox& payload) {
  return vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(payload));
}

TEST(FutexOnce, RunsExactlyOnceWhileOthersWait) {
  Once once;
  std::atomic<int> runs{0};
  std::atomic<bool> done{false};
  std::atomic<int> saw_unfinished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      once.call_with(false, [&](OnceState&) {
        ++runs;
        // Holds the word in RUNNING long enough for the other threads to arrive and queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        done = true;
      });
      // Nobody returns before the initializer has finished.
      if (!done) ++saw_unfinished;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(saw_unfinished, 0);
  EXPECT_TRUE(once.is_completed());
  EXPECT_EQ(once.state().load(), COMPLETE);
}

TEST(FutexOnce, PanickingInitializerPoisons) {
  Once once;
  auto first = vela::std::panic::catch_unwind(
      [&] { once.call_with(false, [](OnceState&) { vela::core::panicking::panic("init"); }); });
  ASSERT_TRUE(first.is_err());
  EXPECT_EQ(once.state().load(), POISONED);

  auto second = vela::std::panic::catch_unwind([&] {
    once.call_with(false, [](OnceState&) { ADD_FAILURE() << "ran on a poisoned Once"; });
  });
  ASSERT_TRUE(second.is_err());
  EXPECT_EQ(payload_text(second.error()), vela::Str("Once instance has previously been poisoned"));
  // A poisoned word makes `wait` panic before it would sleep, so this returns without another
  // thread's help.
  auto waited = vela::std::panic::catch_unwind([&] { once.wait(false); });
  EXPECT_TRUE(waited.is_err());

  bool saw_poison = false;
  // Ignoring the poison lets the initializer run again, and its normal return replaces POISONED
  // with COMPLETE.
  once.call_with(true, [&](OnceState& s) { saw_poison = s.is_poisoned(); });
  EXPECT_TRUE(saw_poison);
  EXPECT_TRUE(once.is_completed());
}

TEST(FutexOnce, InitializerCanAskToStayPoisoned) {
  Once once;
  once.call_with(false, [](OnceState& s) { s.poison(); });
  // Nothing panicked here: the guard stored the state the initializer had asked for.
  EXPECT_EQ(once.state().load(), POISONED);
  int runs = 0;
  once.call_with(true, [&](OnceState&) { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(once.is_completed());
}

TEST(FutexOnce, PanicWakesQueuedWaitersWhichThenSeeThePoison) {
  Once once;
  std::atomic<bool> entered{false};
  std::atomic<bool> waiter_panicked{false};
  std::thread runner([&] {
    (void)vela::std::panic::catch_unwind([&] {
      once.call_with(false, [&](OnceState&) {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        vela::core::panicking::panic("init");
      });
    });
  });
  while (!entered) std::this_thread::yield();
  std::thread waiter([&] {
    // Starts only after `entered` is set, so it finds RUNNING and waits, or finds POISONED; either
    // way it panics and its own empty initializer does not run.
    auto r = vela::std::panic::catch_unwind([&] { once.call_with(false, [](OnceState&) {}); });
    waiter_panicked = r.is_err();
  });
  runner.join();
  waiter.join();
  EXPECT_TRUE(waiter_panicked);
  EXPECT_EQ(once.state().load(), POISONED);  // QUEUED cleared by the completion guard
}

TEST(FutexOnce, WaitSleepsUntilAnotherThreadCompletes) {
  Once once;
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    once.wait(false);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned);
  // `wait` sleeps even before any initializer has started, turning the word from 3 into 7.
  EXPECT_EQ(once.state().load(), INCOMPLETE | QUEUED);
  // The call carries the QUEUED bit through RUNNING, so completing it wakes the waiter.
  once.call_with(false, [](OnceState&) {});
  waiter.join();
  EXPECT_TRUE(returned);
}

}  // namespace
