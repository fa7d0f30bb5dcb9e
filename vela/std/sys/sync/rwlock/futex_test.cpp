#include "vela/std/sys/sync/rwlock/futex.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/payloads.h"

namespace {

using vela::std::sys::sync::rwlock::futex::RwLock;

void wait_for_bits(const RwLock& lock, vela::u32 bits) {
  while ((lock.state().load() & bits) != bits) std::this_thread::yield();
}

TEST(FutexRwLock, ReadersShareWritersExclude) {
  RwLock lock;
  lock.read();
  EXPECT_TRUE(lock.try_read());
  EXPECT_FALSE(lock.try_write());
  EXPECT_EQ(lock.state().load(), 2u);
  lock.read_unlock();
  lock.read_unlock();
  lock.write();
  EXPECT_FALSE(lock.try_read());
  EXPECT_FALSE(lock.try_write());
  lock.write_unlock();
  EXPECT_EQ(lock.state().load(), 0u);
}

TEST(FutexRwLock, ReadersSeeConsistentStateUnderContention) {
  RwLock lock;
  long a = 0, b = 0;  // written only under the write lock, always equal outside it
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        lock.write();
        ++a;
        ++b;
        lock.write_unlock();
      }
    });
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        lock.read();
        if (a != b) torn = true;
        lock.read_unlock();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(torn);
  EXPECT_EQ(a, 4 * 5000);
  EXPECT_EQ(lock.state().load(), 0u);
}

// A waiting writer keeps new readers out; when the last reader leaves, the writer goes first.
TEST(FutexRwLock, WritersArePreferred) {
  RwLock lock;
  std::atomic<int> order{0};
  std::atomic<int> writer_at{0}, reader_at{0};
  lock.read();
  std::thread writer([&] {
    lock.write();
    writer_at = ++order;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lock.write_unlock();
  });
  wait_for_bits(lock, RwLock::WRITERS_WAITING);
  EXPECT_FALSE(lock.try_read());
  std::thread reader([&] {
    lock.read();
    reader_at = ++order;
    lock.read_unlock();
  });
  wait_for_bits(lock, RwLock::READERS_WAITING);
  lock.read_unlock();
  writer.join();
  reader.join();
  EXPECT_EQ(writer_at, 1);
  EXPECT_EQ(reader_at, 2);
  EXPECT_EQ(lock.state().load(), 0u);
}

TEST(FutexRwLock, DowngradeLetsWaitingReadersIn) {
  RwLock lock;
  lock.write();
  std::atomic<bool> reader_in{false};
  std::thread reader([&] {
    lock.read();
    reader_in = true;
    lock.read_unlock();
  });
  wait_for_bits(lock, RwLock::READERS_WAITING);
  lock.downgrade();
  // The reader joins while this thread still holds its (downgraded) read lock.
  for (int i = 0; i < 5000 && !reader_in; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(reader_in);
  lock.read_unlock();
  reader.join();
  EXPECT_EQ(lock.state().load(), 0u);
}

TEST(FutexRwLock, WakingOnALockedStateIsABug) {
  RwLock lock;
  auto r = vela::std::panic::catch_unwind([&] { lock.wake_writer_or_readers(1); });
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(r.error())),
            vela::Str("assertion failed: is_unlocked(state)"));
}

// MAX_READERS is 0x3FFFFFFE: that many readers are admitted on the fast path, and the next one
// goes to the contended path and panics. (The lock is brought near the limit by storing the
// count; a billion real readers would take too long.)
TEST(FutexRwLock, ReaderLimit) {
  RwLock lock;
  auto& state = const_cast<vela::std::sys::sync::rwlock::futex::Futex&>(lock.state());
  state.store(RwLock::MAX_READERS - 1);
  EXPECT_TRUE(lock.try_read());
  EXPECT_EQ(lock.state().load(), 0x3FFFFFFEu);
  EXPECT_FALSE(lock.try_read());
  auto r = vela::std::panic::catch_unwind([&] { lock.read(); });
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(r.error())),
            vela::Str("too many active read locks on RwLock"));
  EXPECT_EQ(lock.state().load(), 0x3FFFFFFEu);
}

}  // namespace
