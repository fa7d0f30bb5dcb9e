/*
 * Exercises the barrier with real threads and with the trivial sizes 0 and 1, then checks the
 * texts of the channel errors. The threaded test gathers its counts in atomics shared by three
 * threads and judges them only after the joins.
 */
#include "vela/std/sync/barrier.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/panic_text.h"
#include "vela/std/sync/mpsc/errors.h"

namespace {

using vela::std::sync::Barrier;
using vela::test::S;

// Three threads, several generations: each generation has exactly one leader, nobody leaves a
// generation before all three arrived, and the barrier is reusable at once.
TEST(Barrier, GenerationsWithOneLeaderEach) {
  constexpr int GENERATIONS = 50;
  Barrier b(3);
  std::atomic<int> arrived{0};
  std::atomic<int> leaders{0};
  std::atomic<int> early{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int g = 0; g < GENERATIONS; ++g) {
        ++arrived;
        if (b.wait().is_leader()) ++leaders;
        // By the end of round g each of the 3 threads has added g + 1 arrivals, so at g = 1 the
        // count must be at least 6. A lower value means that wait let a thread go too soon.
        if (arrived.load() < 3 * (g + 1)) ++early;
        b.wait();  // keeps the count check of this generation apart from the next
      }
    });
  for (auto& t : threads) t.join();
  // The second wait of a round elects a leader too, but its result is dropped: 100 barrier
  // generations give 50 counted leaders.
  EXPECT_EQ(leaders, GENERATIONS);
  EXPECT_EQ(early, 0);
}

// The first arrival makes the count 1, which is not below 0 or 1, so wait returns without
// sleeping. No other thread exists to wake it if it did.
TEST(Barrier, ZeroOrOneThreadAlwaysLeads) {
  Barrier zero(0), one(1);
  EXPECT_TRUE(zero.wait().is_leader());
  EXPECT_TRUE(one.wait().is_leader());
  EXPECT_TRUE(one.wait().is_leader());
  EXPECT_EQ(S(vela::format("{:?}", one)), "Barrier { .. }");
  EXPECT_EQ(S(vela::format("{:?}", one.wait())), "BarrierWaitResult { is_leader: true }");
}

TEST(ChannelErrors, Texts) {
  namespace mpsc = vela::std::sync::mpsc;
  using TrySend = mpsc::TrySendError<int>;
  using SendTimeout = mpsc::SendTimeoutError<int>;
  struct Case {
    vela::String got;
    const char* want;
  };
  // Most cases format one value with both {} and {:?}, so a single string pins both texts. Errors
  // that carry a message print dots instead of the value 1. The last case checks that width and
  // alignment are honoured: the text has 29 characters, so a width of 30 adds one space on the
  // left.
  const Case cases[] = {
      {vela::format("{} / {:?}", mpsc::RecvError{}, mpsc::RecvError{}),
       "receiving on a closed channel / RecvError"},
      {vela::format("{} / {:?}", mpsc::TryRecvError::Empty, mpsc::TryRecvError::Empty),
       "receiving on an empty channel / Empty"},
      {vela::format("{} / {:?}", mpsc::TryRecvError::Disconnected,
                    mpsc::TryRecvError::Disconnected),
       "receiving on a closed channel / Disconnected"},
      {vela::format("{} / {:?}", mpsc::RecvTimeoutError::Timeout, mpsc::RecvTimeoutError::Timeout),
       "timed out waiting on channel / Timeout"},
      {vela::format("{} / {:?}", mpsc::RecvTimeoutError::Disconnected,
                    mpsc::RecvTimeoutError::Disconnected),
       "channel is empty and sending half is closed / Disconnected"},
      {vela::format("{} / {:?}", mpsc::SendError<int>{1}, mpsc::SendError<int>{1}),
       "sending on a closed channel / SendError { .. }"},
      {vela::format("{} / {:?}", TrySend(TrySend::Kind::Full, 1), TrySend(TrySend::Kind::Full, 1)),
       "sending on a full channel / Full(..)"},
      {vela::format("{} / {:?}", TrySend(TrySend::Kind::Disconnected, 1),
                    TrySend(TrySend::Kind::Disconnected, 1)),
       "sending on a closed channel / Disconnected(..)"},
      {vela::format("{} / {:?}", SendTimeout(SendTimeout::Kind::Timeout, 1),
                    SendTimeout(SendTimeout::Kind::Timeout, 1)),
       "timed out waiting on send operation / Timeout(..)"},
      {vela::format("{} / {:?}", SendTimeout(SendTimeout::Kind::Disconnected, 1),
                    SendTimeout(SendTimeout::Kind::Disconnected, 1)),
       "sending on a disconnected channel / Disconnected(..)"},
      {vela::format("[{:>30}]", mpsc::RecvError{}), "[ receiving on a closed channel]"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(c.got), c.want);
  // The unsent message can be recovered from the error.
  EXPECT_EQ(std::move(TrySend(TrySend::Kind::Full, 5)).into_inner(), 5);
}

}  // namespace
