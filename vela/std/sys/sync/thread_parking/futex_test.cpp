/*
 * Checks the parker's state word in three scenarios: an unpark that comes first, timeouts with
 * nobody to wake them, and a wake across threads. Each scenario ends with the word back at EMPTY.
 */
#include "vela/std/sys/sync/thread_parking/futex.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

using vela::Duration;
using vela::std::sys::sync::thread_parking::futex::Parker;

TEST(Parker, UnparkBeforeParkLeavesOneToken) {
  Parker p;
  p.unpark();
  p.unpark();  // tokens do not accumulate
  EXPECT_EQ(p.state().load(), Parker::NOTIFIED);
  p.park();  // returns at once, consuming the token
  EXPECT_EQ(p.state().load(), Parker::EMPTY);
  p.park_timeout(Duration::from_millis(10));  // no second token: this one times out
  EXPECT_EQ(p.state().load(), Parker::EMPTY);
}

TEST(Parker, ParkTimeoutThatExpiresLeavesTheWordEmpty) {
  Parker p;
  p.park_timeout(Duration::from_millis(10));
  EXPECT_EQ(p.state().load(), Parker::EMPTY);
  p.park_timeout(Duration::ZERO);
  EXPECT_EQ(p.state().load(), Parker::EMPTY);
}

TEST(Parker, UnparkWakesAParkedThread) {
  Parker p;
  // The spin below holds unpark back until the word reads PARKED, so this covers the wake, not an
  // early token.
  std::thread owner([&] { p.park(); });
  while (p.state().load() != Parker::PARKED) std::this_thread::yield();
  p.unpark();
  owner.join();
  EXPECT_EQ(p.state().load(), Parker::EMPTY);
}

}  // namespace
