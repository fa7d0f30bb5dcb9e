// The C++ front end of threads: a lambda spawned with its result type kept.
#include "vela/thread.h"

#include <type_traits>

#include <gtest/gtest.h>

#include "tests/harness/panic_text.h"
#include "vela/core/panicking/panic.h"

namespace {

using vela::test::S;

TEST(ThreadFrontEnd, SpawnKeepsTheLambdasResultType) {
  auto answer = vela::thread::spawn([] { return 6 * 7; });
  static_assert(std::is_same_v<decltype(answer), vela::thread::JoinHandle<int>>);
  EXPECT_EQ(std::move(answer).join().unwrap(), 42);

  auto text = vela::thread::spawn([] { return vela::String::from("made in a thread"); });
  EXPECT_EQ(S(std::move(text).join().unwrap()), "made in a thread");

  auto nothing = vela::thread::spawn([] {});
  static_assert(std::is_same_v<decltype(nothing), vela::thread::JoinHandle<vela::Unit>>);
  EXPECT_TRUE(std::move(nothing).join().is_ok());

  // The return type is spelled out because the body has no return statement to deduce it from;
  // without it the handle would be a JoinHandle<vela::Unit>.
  auto failing = vela::thread::spawn([]() -> int { vela::core::panicking::panic("no answer"); });
  EXPECT_TRUE(std::move(failing).join().is_err());
}

TEST(ThreadFrontEnd, ThreadsSendThroughAChannel) {
  auto [tx, rx] = vela::mpsc::channel<int>();
  vela::Vec<vela::thread::JoinHandle<vela::Unit>> workers;
  for (int w = 0; w < 3; ++w)
    workers.push(vela::thread::Builder()
                     .name(vela::format("worker {}", w))
                     .spawn([w, tx = tx.clone()]() mutable {
                       // Checked inside the worker, since current() names the thread that calls
                       // it.
                       EXPECT_EQ(S(vela::format("{}", *vela::thread::current().name())),
                                 S(vela::format("worker {}", w)));
                       tx.send(w + 1).unwrap();
                     })
                     .unwrap());
  { auto mine = std::move(tx); }
  int sum = 0;
  // The loop ends only once every sender is gone: the original was moved into mine and dropped
  // above, and each clone goes with its worker's lambda. A sender kept alive here would leave the
  // loop waiting forever. The values are 1, 2 and 3 in any order, hence the sum of 6.
  for (int& v : rx.iter()) sum += v;
  for (auto& w : workers) std::move(w).join().unwrap();
  EXPECT_EQ(sum, 6);
}

}  // namespace
