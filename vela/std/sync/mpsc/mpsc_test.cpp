// Channels: the error values and their texts as operations produce them, disconnection from
// either side, rendezvous, timeouts, the iterators, values with destructors, and many producers
// losing and duplicating nothing.
#include "vela/std/sync/mpsc/mpsc.h"

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/panic_text.h"
#include "vela/std/thread/builder.h"
#include "vela/std/thread/functions.h"

namespace {

namespace mpsc = vela::std::sync::mpsc;
using vela::Duration;
using vela::test::S;
using Instant = vela::std::time::Instant;

template <class E>
std::string shown(const E& e) {
  return S(vela::format("{} / {:?}", e, e));
}

TEST(Channel, ErrorsAsOperationsProduceThem) {
  {
    auto [tx, rx] = mpsc::channel<int>();
    EXPECT_EQ(shown(rx.try_recv().error()), "receiving on an empty channel / Empty");
    EXPECT_EQ(shown(rx.recv_timeout(Duration::from_millis(1)).error()),
              "timed out waiting on channel / Timeout");
    tx.send(1).unwrap();
    { auto gone = std::move(tx); }
    EXPECT_EQ(rx.recv().unwrap(), 1);  // what was sent before the disconnection still arrives
    EXPECT_EQ(shown(rx.try_recv().error()), "receiving on a closed channel / Disconnected");
    EXPECT_EQ(shown(rx.recv().error()), "receiving on a closed channel / RecvError");
    EXPECT_EQ(shown(rx.recv_timeout(Duration::from_millis(1)).error()),
              "channel is empty and sending half is closed / Disconnected");
  }
  {
    auto [tx, rx] = mpsc::channel<std::string>();
    { auto gone = std::move(rx); }
    auto e = tx.send("kept");
    ASSERT_TRUE(e.is_err());
    EXPECT_EQ(shown(e.error()), "sending on a closed channel / SendError { .. }");
    EXPECT_EQ(e.error().value, "kept");
  }
  for (vela::usize bound : {vela::usize{0}, vela::usize{1}}) {
    auto [tx, rx] = mpsc::sync_channel<int>(bound);
    if (bound == 1) tx.try_send(1).unwrap();
    auto full = tx.try_send(2);
    EXPECT_EQ(shown(full.error()), "sending on a full channel / Full(..)");
    EXPECT_EQ(std::move(full).error().into_inner(), 2);
    auto late = tx.send_timeout(3, Duration::from_millis(1));
    EXPECT_EQ(shown(late.error()), "timed out waiting on send operation / Timeout(..)");
    EXPECT_EQ(std::move(late).error().into_inner(), 3);
    { auto gone = std::move(rx); }
    EXPECT_EQ(shown(tx.try_send(4).error()), "sending on a closed channel / Disconnected(..)");
    EXPECT_EQ(shown(tx.send_timeout(5, Duration::from_millis(1)).error()),
              "sending on a disconnected channel / Disconnected(..)");
    EXPECT_EQ(tx.send(6).error().value, 6);
  }
}

TEST(Channel, DebugForms) {
  auto [tx, rx] = mpsc::channel<int>();
  auto [stx, srx] = mpsc::sync_channel<int>(0);
  EXPECT_EQ(S(vela::format("{:?} {:?} {:?}", tx, stx, rx)),
            "Sender { .. } SyncSender { .. } Receiver { .. }");
  EXPECT_EQ(S(vela::format("{:?} {:?}", rx.iter(), rx.try_iter())),
            "Iter { rx: Receiver { .. } } TryIter { rx: Receiver { .. } }");
}

// Values in order, clones sharing the channel, and the iterators.
TEST(Channel, OrderClonesAndIterators) {
  auto [tx, rx] = mpsc::channel<int>();
  auto tx2 = tx.clone();
  for (int i = 0; i < 100; ++i) (i % 2 ? tx : tx2).send(i).unwrap();  // several blocks
  std::vector<int> got;
  for (int& v : rx.try_iter()) got.push_back(v);
  ASSERT_EQ(got.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[i], i);
  EXPECT_TRUE(rx.try_iter().next().is_none());

  auto producer = vela::std::thread::spawn([tx = std::move(tx), tx2 = std::move(tx2)]() mutable {
    for (int i = 0; i < 10; ++i) tx.send(i).unwrap();
    // Both senders go with the thread: the iterator then ends.
  });
  int sum = 0;
  for (int& v : rx.iter()) sum += v;
  EXPECT_EQ(sum, 45);
  std::move(producer).join().unwrap();
}

// A blocked thread is woken by a disconnection from the other side.
TEST(Channel, DisconnectionWakesBlockedThreads) {
  {
    auto [tx, rx] = mpsc::channel<int>();
    auto waiter =
        vela::std::thread::spawn([rx = std::move(rx)]() mutable { return rx.recv().is_err(); });
    { auto gone = std::move(tx); }
    EXPECT_TRUE(std::move(waiter).join().unwrap());
  }
  for (vela::usize bound : {vela::usize{0}, vela::usize{2}}) {
    auto [tx, rx] = mpsc::sync_channel<int>(bound);
    for (vela::usize i = 0; i < bound; ++i) tx.send(static_cast<int>(i)).unwrap();
    // The channel is full (or has no receiver waiting): the send blocks until the receiver goes.
    auto waiter = vela::std::thread::spawn([tx = std::move(tx)]() mutable {
      auto r = tx.send(99);
      return r.is_err() ? r.error().value : -1;
    });
    { auto gone = std::move(rx); }
    EXPECT_EQ(std::move(waiter).join().unwrap(), 99) << bound;
  }
}

// At capacity 0 a send completes only with a receiver: try_send succeeds only while one waits,
// and a blocked send returns only after its value was taken.
TEST(Channel, Rendezvous) {
  auto ch = mpsc::sync_channel<int>(0);  // named halves: lambdas capture them by reference
  auto& tx = ch.tx;
  auto& rx = ch.rx;
  EXPECT_TRUE(tx.try_send(1).is_err());
  auto receiver = vela::std::thread::spawn([&rx] { return rx.recv().unwrap(); });
  while (tx.try_send(7).is_err()) vela::std::thread::yield_now();
  EXPECT_EQ(std::move(receiver).join().unwrap(), 7);

  std::atomic<int> order{0};
  int sent_at = -1;
  auto sender = vela::std::thread::spawn([&] {
    tx.send(8).unwrap();
    sent_at = order.fetch_add(1);
  });
  const int before_recv = order.fetch_add(1);
  EXPECT_EQ(rx.recv().unwrap(), 8);
  std::move(sender).join().unwrap();
  EXPECT_LT(before_recv, sent_at);

  // A value the receiver never took comes back with the timeout.
  EXPECT_EQ(std::move(tx.send_timeout(9, Duration::from_millis(5))).error().into_inner(), 9);
  EXPECT_EQ(rx.try_recv().error(), mpsc::TryRecvError::Empty);
}

TEST(Channel, Timeouts) {
  auto ch = mpsc::channel<int>();
  auto& tx = ch.tx;
  auto& rx = ch.rx;
  const Instant start = Instant::now();
  EXPECT_EQ(rx.recv_timeout(Duration::from_millis(20)).error(), mpsc::RecvTimeoutError::Timeout);
  EXPECT_GE(start.elapsed(), Duration::from_millis(20));
  EXPECT_EQ(rx.recv_deadline(Instant::now() - Duration::from_secs(1)).error(),
            mpsc::RecvTimeoutError::Timeout);
  // A timeout beyond the clock's range waits without limit.
  auto sender = vela::std::thread::spawn([&tx] { tx.send(5).unwrap(); });
  EXPECT_EQ(rx.recv_timeout(Duration::MAX).unwrap(), 5);
  std::move(sender).join().unwrap();

  auto [stx, srx] = mpsc::sync_channel<int>(1);
  stx.send(1).unwrap();
  EXPECT_EQ(stx.send_timeout(2, Duration::from_millis(5)).error().kind(),
            mpsc::SendTimeoutError<int>::Kind::Timeout);
  EXPECT_EQ(srx.recv_deadline(Instant::now() + Duration::from_secs(5)).unwrap(), 1);
}

// Every value is dropped exactly once: received, left in a channel that goes, or refused.
TEST(Channel, ValuesAreDroppedExactlyOnce) {
  static std::atomic<int> live{0};
  struct Counted {
    bool owns = true;
    Counted() { ++live; }
    Counted(Counted&& o) noexcept : owns(o.owns) { o.owns = false; }
    Counted& operator=(Counted&& o) noexcept {
      if (owns) --live;
      owns = o.owns;
      o.owns = false;
      return *this;
    }
    ~Counted() {
      if (owns) --live;
    }
  };
  live = 0;
  {
    auto [tx, rx] = mpsc::channel<Counted>();
    for (int i = 0; i < 70; ++i) tx.send(Counted()).unwrap();
    (void)rx.recv().unwrap();
    { auto gone = std::move(rx); }  // the receiver going drops the 69 left at once
    EXPECT_EQ(live.load(), 0);
    (void)tx.send(Counted());  // refused, given back and dropped
  }
  {
    auto [tx, rx] = mpsc::channel<Counted>();
    for (int i = 0; i < 40; ++i) tx.send(Counted()).unwrap();
    { auto gone = std::move(tx); }  // senders first: the values stay for the receiver
    EXPECT_EQ(live.load(), 40);
  }
  for (vela::usize bound : {vela::usize{3}, vela::usize{64}}) {
    auto [tx, rx] = mpsc::sync_channel<Counted>(bound);
    for (vela::usize i = 0; i < bound; ++i) tx.send(Counted()).unwrap();
    (void)rx.try_recv().unwrap();
    tx.send(Counted()).unwrap();    // wraps around the ring
    { auto gone = std::move(rx); }  // the queued values go with the receiver
    EXPECT_EQ(live.load(), 0) << bound;
  }
  {
    auto [tx, rx] = mpsc::sync_channel<Counted>(8);
    for (int i = 0; i < 5; ++i) tx.send(Counted()).unwrap();
    { auto gone = std::move(tx); }  // senders first: the values stay for the receiver
    EXPECT_EQ(live.load(), 5);
    (void)rx.recv().unwrap();
  }
  EXPECT_EQ(live.load(), 0);
}

// Many producers, one consumer: every value arrives once, each producer's in order.
void stress(vela::usize flavor_bound, bool unbounded, int producers, int per_producer) {
  struct Msg {
    int producer;
    int seq;
  };
  std::vector<vela::std::thread::JoinHandle<vela::Unit>> threads;
  std::vector<int> next(static_cast<size_t>(producers), 0);
  int received = 0;
  auto check = [&](const Msg& m) {
    ASSERT_EQ(m.seq, next[static_cast<size_t>(m.producer)]) << "lost or duplicated";
    ++next[static_cast<size_t>(m.producer)];
    ++received;
  };
  if (unbounded) {
    auto [tx, rx] = mpsc::channel<Msg>();
    for (int p = 0; p < producers; ++p)
      threads.push_back(vela::std::thread::spawn([p, per_producer, tx = tx.clone()]() mutable {
        for (int i = 0; i < per_producer; ++i) tx.send(Msg{p, i}).unwrap();
      }));
    { auto gone = std::move(tx); }
    for (Msg& m : rx.iter()) check(m);
  } else {
    auto [tx, rx] = mpsc::sync_channel<Msg>(flavor_bound);
    for (int p = 0; p < producers; ++p)
      threads.push_back(vela::std::thread::spawn([p, per_producer, tx = tx.clone()]() mutable {
        for (int i = 0; i < per_producer; ++i) {
          // Mix the blocking and the non-blocking forms.
          if (i % 3 == 0) {
            auto r = tx.try_send(Msg{p, i});
            if (r.is_ok()) continue;
            tx.send(std::move(r).error().into_inner()).unwrap();
          } else {
            tx.send(Msg{p, i}).unwrap();
          }
        }
      }));
    { auto gone = std::move(tx); }
    for (Msg& m : rx.iter()) check(m);
  }
  for (auto& t : threads) std::move(t).join().unwrap();
  EXPECT_EQ(received, producers * per_producer);
  for (int p = 0; p < producers; ++p) EXPECT_EQ(next[static_cast<size_t>(p)], per_producer);
}

TEST(ChannelStress, ManyProducersLoseAndDuplicateNothing) {
  stress(0, true, 8, 20000);
  stress(16, false, 8, 10000);
  stress(1, false, 4, 5000);
  stress(0, false, 4, 2000);  // rendezvous
}

}  // namespace
