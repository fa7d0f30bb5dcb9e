// The guard records: each thread sees only its own record, and records of many threads that
// come and go at once stay apart.
#include "vela/std/sys/pal/unix/stack_overflow/thread_info.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/panic_text.h"

namespace {

namespace ti = vela::std::sys::pal::unix::stack_overflow::thread_info;

// Many threads record and remove at once; each finds only its own record. (The handler's
// lookup is used single-threaded here: ordinary code that finds SPIN_LOCK taken waits for a
// signal, which only a real handler's thread is about to deliver.)
TEST(GuardRecords, EachThreadFindsItsOwnRecordOnly) {
  std::vector<std::thread> threads;
  std::vector<int> ok(16, 0);
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([i, &ok] {
      for (int round = 0; round < 200; ++round) {
        const bool before = ti::has_current_info();
        ti::set_current_info(0x1000, 0x2000, vela::None);
        const bool during = ti::has_current_info();
        ti::delete_current_info();
        if (!before && during && !ti::has_current_info()) ++ok[i];
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ok[i], 200) << i;
}

TEST(GuardRecords, HandlerLookup) {
  vela::usize start = 0, end = 0;
  vela::Str name;
  bool has_name = false;
  EXPECT_EQ(ti::lookup_in_handler(start, end, name, has_name), ti::Lookup::NotFound);
  EXPECT_EQ(ti::SPIN_LOCK.load(), 0u);

  ti::set_current_info(0x10000, 0x11000, vela::BoxBytes::copy_of(vela::Str("worker").as_bytes()));
  ASSERT_EQ(ti::lookup_in_handler(start, end, name, has_name), ti::Lookup::Found);
  EXPECT_NE(ti::SPIN_LOCK.load(), 0u);  // kept for the report
  EXPECT_EQ(start, 0x10000u);
  EXPECT_EQ(end, 0x11000u);
  EXPECT_TRUE(has_name);
  EXPECT_EQ(name, "worker");
  // A fault while the thread itself holds the word.
  EXPECT_EQ(ti::lookup_in_handler(start, end, name, has_name), ti::Lookup::Recursive);
  // Ordinary code that finds its own identity there is a bug, not a wait.
  EXPECT_EQ(vela::test::panic_text([] { ti::delete_current_info(); }),
            "internal error: entered unreachable code: the thread info setup logic isn't "
            "recursive");
  ti::SPIN_LOCK.store(0);
  ti::delete_current_info();
}

}  // namespace
