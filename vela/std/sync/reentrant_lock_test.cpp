#include "vela/std/sync/reentrant_lock.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tests/harness/panic_text.h"

namespace {

using vela::std::sync::ReentrantLock;
using vela::test::S;

// Taken three times by one thread, the lock stays held until the third guard is dropped;
// another thread blocks until then.
TEST(ReentrantLock, TakenThreeTimesHeldUntilTheLastGuard) {
  ReentrantLock<int> lock(7);
  std::atomic<int> other_got{0};
  std::atomic<bool> other_tried{false};
  auto g1 = lock.lock();
  std::thread other;
  {
    auto g2 = lock.lock();
    auto g3 = lock.try_lock();
    ASSERT_TRUE(g3.is_some());
    EXPECT_EQ(*g2 + **g3, 14);
    EXPECT_EQ(S(vela::format("{:?}", lock)), "ReentrantLock { data: 7, .. }");
    other = std::thread([&] {
      EXPECT_TRUE(lock.try_lock().is_none());
      EXPECT_EQ(S(vela::format("{:?}", lock)), "ReentrantLock { data: <locked>, .. }");
      other_tried = true;
      auto g = lock.lock();
      other_got = *g;
    });
    while (!other_tried) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(other_got, 0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(other_got, 0);  // two guards gone, one left
  { auto drop = std::move(g1); }
  other.join();
  EXPECT_EQ(other_got, 7);
}

}  // namespace
