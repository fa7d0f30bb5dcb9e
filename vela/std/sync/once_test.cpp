// Once and the one-time cells: poisoning, set_state_to, retry after a failed initializer, the
// re-entrancy and poison panics, and the Debug forms.
#include "vela/std/sync/once.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/panic_text.h"
#include "vela/core/cell/once_cell.h"
#include "vela/core/panicking/panic.h"
#include "vela/std/sync/lazy_lock.h"
#include "vela/std/sync/once_lock.h"
#include "vela/std/sys/sync/once/futex.h"

namespace {

using vela::test::panic_text;
using vela::test::S;
namespace sync = vela::std::sync;
namespace raw = vela::std::sys::sync::once::futex;

TEST(Once, PoisoningAndForcing) {
  sync::Once once;
  EXPECT_EQ(S(vela::format("{:?}", once)), "Once { .. }");
  // The initializer's own panic reaches the caller unchanged; the later calls get the fixed poison
  // message instead.
  EXPECT_EQ(
      panic_text([&] { once.call_once([] { vela::core::panicking::panic("init failed"); }); }),
      "init failed");
  EXPECT_EQ(once.raw().state().load(), raw::POISONED);
  // The empty initializer could not panic, so the text proves that `call_once` refused before
  // running it.
  EXPECT_EQ(panic_text([&] { once.call_once([] {}); }),
            "Once instance has previously been poisoned");
  EXPECT_EQ(panic_text([&] { once.wait(); }), "Once instance has previously been poisoned");

  std::string seen;
  // The state is formatted inside the initializer, where it reports the earlier failure. Returning
  // normally without calling `poison` then completes the Once.
  once.call_once_force([&](sync::OnceState& s) { seen = S(vela::format("{:?}", s)); });
  EXPECT_EQ(seen, "OnceState { poisoned: true, .. }");
  EXPECT_TRUE(once.is_completed());
  EXPECT_EQ(once.raw().state().load(), raw::COMPLETE);
  // All four calls below return at the completed check, so neither counter lambda runs and `runs`
  // stays 0.
  int runs = 0;
  once.call_once([&] { ++runs; });
  once.call_once_force([&](sync::OnceState&) { ++runs; });
  once.wait();
  once.wait_force();
  EXPECT_EQ(runs, 0);
}

// An initializer that asks for POISONED and returns leaves the Once retryable, without a panic.
TEST(Once, InitializerSetsStateToPoisoned) {
  sync::Once once;
  once.call_once_force([](sync::OnceState& s) {
    EXPECT_FALSE(s.is_poisoned());
    s.poison();
  });
  EXPECT_FALSE(once.is_completed());
  EXPECT_EQ(once.raw().state().load(), raw::POISONED);
  bool retried_poisoned = false;
  // `is_poisoned` is true here although nothing panicked: the earlier initializer's request for
  // POISONED looks the same to a retry.
  once.call_once_force([&](sync::OnceState& s) { retried_poisoned = s.is_poisoned(); });
  EXPECT_TRUE(retried_poisoned);
  EXPECT_TRUE(once.is_completed());
}

TEST(OnceLock, FilledOnceAndRetriedAfterFailure) {
  sync::OnceLock<int> cell;
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_EQ(S(vela::format("{:?}", cell)), "OnceLock(<uninit>)");
  EXPECT_EQ(
      panic_text([&] { cell.get_or_init([]() -> int { vela::core::panicking::panic("no"); }); }),
      "no");
  EXPECT_EQ(cell.get(), nullptr);  // a panicking initializer leaves it empty
  using R = vela::core::result::Result<int, const char*>;
  // The initializer returns an error instead of panicking; `get_or_try_init` poisons the Once
  // itself, which keeps the cell empty and lets the next call try again.
  auto failed = cell.get_or_try_init([] { return R(vela::Err("not yet")); });
  ASSERT_TRUE(failed.is_err());
  EXPECT_STREQ(failed.error(), "not yet");
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_EQ(*cell.get_or_try_init([] { return R(vela::Ok(7)); }).unwrap(), 7);
  // The cell is full, so the lambda is not called and the stored 7 comes back, not 8.
  EXPECT_EQ(cell.get_or_init([] { return 8; }), 7);
  // A refused `set` never moves its argument into the cell, so the caller gets the 9 back.
  EXPECT_EQ(cell.set(9).error(), 9);
  EXPECT_EQ(S(vela::format("{:?}", cell)), "OnceLock(7)");
  EXPECT_EQ(cell.wait(), 7);
  // `take` destroys the value and builds a fresh Once in place, which is why the `set` below
  // succeeds on a cell that was already filled.
  EXPECT_EQ(cell.take(), vela::Some(7));
  EXPECT_TRUE(cell.set(10).is_ok());
  EXPECT_EQ(*cell.get(), 10);
}

TEST(OnceLock, ConcurrentFirstAccessRunsOneInitializer) {
  sync::OnceLock<std::vector<int>> cell;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      const auto& v = cell.get_or_init([&] {
        ++runs;
        // Keeps the initializer running long enough for other threads to arrive and have to wait
        // for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::vector<int>{1, 2, 3};
      });
      // A thread let through before the vector was stored would not see 3 elements; it is counted
      // here and checked after the joins.
      if (v.size() != 3) ++bad;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(bad, 0);
}

TEST(LazyLock, ConstructorRunsOnceAndPoisonsForGood) {
  // Static, so that the lambda can use it without a capture. One run gives 1 * 10 = 10; a second
  // would give 20.
  static int runs = 0;
  sync::LazyLock<int> lazy([] { return ++runs * 10; });
  EXPECT_EQ(S(vela::format("{:?}", lazy)), "LazyLock(<uninit>)");
  EXPECT_EQ(*lazy, 10);
  EXPECT_EQ(lazy.force(), 10);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(S(vela::format("{:?}", lazy)), "LazyLock(10)");

  sync::LazyLock<int> bad([]() -> int { vela::core::panicking::panic("constructor failed"); });
  EXPECT_EQ(panic_text([&] { (void)*bad; }), "constructor failed");
  // Unlike OnceLock, there is no retry: the second access reports the poisoning and does not
  // repeat the constructor's message.
  EXPECT_EQ(panic_text([&] { (void)*bad; }), "LazyLock instance has previously been poisoned");
}

TEST(OnceCell, ReentrantInitPanics) {
  vela::core::cell::OnceCell<int> cell;
  EXPECT_EQ(panic_text([&] {
              // The inner `set` succeeds because the cell is still empty; storing the 2 then finds
              // it full and panics, and the 1 stays.
              cell.get_or_init([&] {
                (void)cell.set(1);  // the initializer fills the cell itself
                return 2;
              });
            }),
            "reentrant init");
  EXPECT_EQ(*cell.get(), 1);
  EXPECT_EQ(S(vela::format("{:?}", cell)), "OnceCell(1)");
}

TEST(LazyCell, PoisonedAfterAPanickingConstructor) {
  vela::core::cell::LazyCell<int> ok([] { return 3; });
  EXPECT_EQ(S(vela::format("{:?}", ok)), "LazyCell(<uninit>)");
  EXPECT_EQ(*ok, 3);
  // The single-threaded cell follows the same rule as LazyLock: first the constructor's panic,
  // then the poison message.
  vela::core::cell::LazyCell<int> bad([]() -> int { vela::core::panicking::panic("nope"); });
  EXPECT_EQ(panic_text([&] { (void)*bad; }), "nope");
  EXPECT_EQ(panic_text([&] { (void)*bad; }), "LazyCell instance has previously been poisoned");
}

}  // namespace
