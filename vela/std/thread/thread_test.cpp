// Threads: handles, names, ids, spawning and joining, the result slot, spawn hooks, scoped
// threads and parking.
#include "vela/std/thread/thread.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/panic_text.h"
#include "vela/core/panicking/panic.h"
#include "vela/print.h"
#include "vela/std/io/stdio.h"
#include "vela/std/sys/pal/unix/os.h"
#include "vela/std/thread/builder.h"
#include "vela/std/thread/current.h"
#include "vela/std/thread/functions.h"
#include "vela/std/thread/scoped.h"
#include "vela/std/thread/spawnhook.h"

namespace {

using vela::Duration;
using vela::Str;
using vela::String;
using vela::test::panic_text;
using vela::test::S;
namespace thread = vela::std::thread;
using thread::Builder;
using thread::Thread;
using thread::ThreadId;

// Copies by length, since a Str is a pointer and a length and need not end in a NUL. The copy also
// outlives the handle the Str was borrowed from.
std::string str(Str s) {
  return std::string(s.data(), s.len());
}

// The calling thread's OS name, read back through /proc.
std::string os_name_of_calling_thread() {
  // The path needs the kernel's thread id, which is unrelated to the library's ThreadId.
  const std::string path =
      "/proc/self/task/" + std::to_string(vela::std::sys::pal::unix::os::gettid()) + "/comm";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  char buf[64];
  // The kernel returns at most 15 name bytes and a newline, so 64 bytes are ample. The newline is
  // kept, which is why the expected OS names end in one; a failed read gives an empty string.
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

TEST(Thread, RecordLayoutAndRawRoundTrip) {
  static_assert(sizeof(thread::thread_impl::Inner) == 32);
  static_assert(sizeof(Thread) == sizeof(void*));
  Thread t = Thread::new_(ThreadId::new_(), String::from("raw"));
  Thread other = t.clone();
  EXPECT_EQ(t.strong_count(), 2u);
  // `into_raw` hands over the reference without changing the count and leaves `other` null, so its
  // destructor releases nothing.
  const auto* raw = other.into_raw();
  EXPECT_EQ(raw, t.as_raw());
  // `from_raw` adds no reference: it takes over the one `other` gave up, and the destructor of
  // `back` releases it. Leaving this out would leak the record.
  Thread back = Thread::from_raw(raw);
  EXPECT_TRUE(Thread::ptr_eq(back, t));
  EXPECT_EQ(str(*back.name()), "raw");
  // Three letters and the NUL make 4 bytes.
  EXPECT_EQ(back.cname()->to_bytes_with_nul().len(), 4u);
  EXPECT_STREQ(back.cname()->as_ptr(), "raw");
}

TEST(Thread, NamesAndDebugForms) {
  // Both handles use one id but have separate records. The id is freshly made, so it is not the
  // main thread's and the unnamed handle cannot answer "main".
  const ThreadId id = ThreadId::new_();
  Thread named = Thread::new_(id, String::from("worker"));
  Thread unnamed = Thread::new_unnamed(id);
  EXPECT_EQ(S(vela::format("{:?}", named)), "Thread { id: ThreadId(" + std::to_string(id.as_u64()) +
                                                "), name: Some(\"worker\"), .. }");
  EXPECT_EQ(S(vela::format("{:?}", unnamed)),
            "Thread { id: ThreadId(" + std::to_string(id.as_u64()) + "), name: None, .. }");
  EXPECT_TRUE(unnamed.name().is_none());
  EXPECT_TRUE(unnamed.cname().is_none());

  // The interior-NUL check comes before anything else is made.
  const char with_nul[] = {'a', '\0', 'b'};
  // The length of 3 is given explicitly; taking the array as a C string would stop at the NUL and
  // leave just "a".
  EXPECT_EQ(
      panic_text([&] { (void)Thread::new_(ThreadId::new_(), String::from(Str(with_nul, 3))); }),
      "thread name may not contain interior null bytes");
  // The builder panics in the calling thread rather than returning an Err, so the text is the
  // check's own message and not that of a failed unwrap.
  EXPECT_EQ(panic_text([&] { (void)Builder().name(Str(with_nul, 3)).spawn([] {}); }),
            "thread name may not contain interior null bytes");
}

TEST(Thread, IdsAreUniqueAndIncreasing) {
  const ThreadId first = ThreadId::new_();
  const ThreadId second = ThreadId::new_();
  // Only the order is checked, not a step of one, since other threads may take ids in between.
  EXPECT_LT(first.as_u64(), second.as_u64());
  EXPECT_EQ(S(vela::format("{:?}", second)), "ThreadId(" + std::to_string(second.as_u64()) + ")");

  // Threads spawned one after the other get increasing ids; each sees its own id as current.
  std::vector<vela::u64> ids;
  for (int i = 0; i < 4; ++i) {
    auto h = thread::spawn([] { return thread::current::current().id().as_u64(); });
    // Read before the join, which consumes the handle.
    const vela::u64 handle_id = h.thread().id().as_u64();
    vela::u64 seen = std::move(h).join().unwrap();
    EXPECT_EQ(seen, handle_id);
    ids.push_back(seen);
  }
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]);
}

TEST(Thread, SpawnJoinValuesAndPanics) {
  auto value = thread::spawn([] { return 6 * 7; });
  EXPECT_EQ(std::move(value).join().unwrap(), 42);

  // The closure is mutable so that it can move its captured string out as the result.
  auto moved = thread::spawn([s = String::from("moved in")]() mutable { return std::move(s); });
  EXPECT_EQ(S(std::move(moved).join().unwrap()), "moved in");

  // A fixed location keeps the panic report independent of where this test stands in its file.
  constexpr vela::Location SITE{"src/worker.vl", 3, 5};
  // The return is not reached, but it gives the closure an int result.
  auto failing = thread::spawn([&] {
    vela::core::panicking::panic("worker failed", SITE);
    return 0;
  });
  auto r = std::move(failing).join();
  ASSERT_TRUE(r.is_err());
  // The payload is only borrowed from `r`, which must stay alive while the text is read.
  EXPECT_EQ(str(vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(r.error()))),
            "worker failed");

  // The handle is a temporary that goes away unjoined, which detaches the thread.
  EXPECT_EQ(S(vela::format("{:?}", thread::spawn([] {}))), "JoinHandle { .. }");
}

TEST(Thread, IsFinishedAfterTheClosureReleasedTheSlot) {
  std::atomic<bool> go{false};
  auto h = thread::spawn([&] {
    while (!go.load()) thread::yield_now();
  });
  // No race here: the closure spins until `go` is set, so the thread cannot have finished yet.
  EXPECT_FALSE(h.is_finished());
  go = true;
  while (!h.is_finished()) thread::yield_now();
  // Seeing the thread finished does not take its result; the join still delivers it.
  EXPECT_TRUE(std::move(h).join().is_ok());
}

TEST(Thread, UnjoinedResultIsDroppedByTheThread) {
  // A detached thread's result is dropped by the thread itself, when it releases the slot.
  static std::atomic<int> drops{0};
  // Counts one drop per value however often it is moved: a move clears `live` in the source, so
  // the emptied objects are not counted. A local class cannot use the function's automatic
  // variables, hence the static counter.
  struct Counted {
    bool live = true;
    Counted() = default;
    Counted(Counted&& o) noexcept : live(o.live) { o.live = false; }
    ~Counted() {
      if (live) ++drops;
    }
  };
  // The static keeps its value if the test is repeated in the same process.
  drops = 0;
  {
    auto h = thread::spawn([] { return Counted(); });
  }
  while (drops.load() == 0) thread::yield_now();
  // Exactly one, although the result was moved on its way into the slot.
  EXPECT_EQ(drops.load(), 1);
}

// A child prints where its parent prints: into the parent's output capture, panic reports too.
TEST(Thread, ChildInheritsTheOutputCapture) {
  namespace stdio = vela::std::io::stdio;
  // The capture gets a clone of the stream, so what is written there can be read back through
  // `sink`.
  stdio::LocalStream sink = stdio::LocalStream::make();
  (void)stdio::set_output_capture(vela::Some(sink.clone()));
  constexpr vela::Location SITE{"src/child.vl", 2, 3};
  // Joined before the capture is taken away, so that both the line and the panic report are
  // already in the sink.
  auto r = Builder()
               .name("printer")
               .spawn([&] {
                 vela::println("from the child");
                 vela::core::panicking::panic("child failed", SITE);
               })
               .unwrap()
               .join();
  (void)stdio::set_output_capture(vela::None);
  EXPECT_TRUE(r.is_err());
  auto bytes = sink->lock().unwrap();
  const std::string got(reinterpret_cast<const char*>(bytes->data()), bytes->len());
  // The printed line is 14 characters and a newline, 15 bytes in all, and must come before the
  // report.
  EXPECT_EQ(got.substr(0, 15), "from the child\n");
  // The report is searched for in two pieces because the thread id between them varies.
  EXPECT_NE(got.find("\nthread 'printer' ("), std::string::npos) << got;
  EXPECT_NE(got.find(") panicked at src/child.vl:2:3:\nchild failed\n"), std::string::npos) << got;
}

TEST(Thread, NameIsKeptWholeAndCutToFifteenBytesForTheOs) {
  struct Seen {
    std::string name, os;
  };
  const std::pair<const char*, const char*> cases[] = {
      {"abcdefghijklmnopqrst", "abcdefghijklmno\n"},  // 20 bytes: the OS keeps 15
      {"short", "short\n"},
      // Nine two-byte characters: the cut at byte 15 splits the eighth.
      {"ééééééééé", "ééééééé\xc3\n"},
  };
  for (auto [name, os] : cases) {
    auto h = Builder().name(Str(name)).spawn([] {
      // Both names are read in the child itself and copied into std::string, so nothing borrowed
      // from its handle crosses the join.
      return Seen{str(*thread::current::current().name()), os_name_of_calling_thread()};
    });
    // The parent's handle shows the whole name too. This has to come before the join, which moves
    // the handle out.
    EXPECT_EQ(str(*h.unwrap().thread().name()), name);
    Seen seen = std::move(h.unwrap()).join().unwrap();
    EXPECT_EQ(seen.name, name);
    EXPECT_EQ(seen.os, os) << name;
  }
  // Unnamed spawned threads have no name.
  EXPECT_TRUE(
      thread::spawn([] { return thread::current::current().name().is_none(); }).join().unwrap());
}

// A one-byte request is raised to the C library's minimum (the process tests watch the size
// the library asks for); the thread then has room for an ordinary frame.
TEST(Thread, StackBelowTheMinimumIsRaisedToIt) {
  auto h = Builder().stack_size(1).spawn([] {
    // Volatile, so that the writes to all 4096 bytes really touch the stack instead of being
    // optimized away.
    volatile char frame[4096];
    for (size_t i = 0; i < sizeof frame; ++i) frame[i] = static_cast<char>(i);
    return frame[4095] == static_cast<char>(4095);
  });
  EXPECT_TRUE(std::move(h.unwrap()).join().unwrap());
  // The library's own minimum may be larger than the constant, but must not be smaller.
  EXPECT_GE(vela::std::sys::thread::unix::min_stack_size(), static_cast<size_t>(PTHREAD_STACK_MIN));
}

TEST(Thread, BuilderDebug) {
  EXPECT_EQ(S(vela::format("{:?}", Builder())),
            "Builder { name: None, stack_size: None, no_hooks: false }");
  EXPECT_EQ(S(vela::format("{:?}", Builder().name("w").stack_size(65536).no_hooks())),
            "Builder { name: Some(\"w\"), stack_size: Some(65536), no_hooks: true }");
}

// Hooks registered in a thread that is itself spawned, so the test binary's own list stays
// empty for other tests.
TEST(SpawnHooks, OrderInheritanceAndNoHooks) {
  // Shared ownership, because the hooks and the closures they return are copied into several
  // threads. The mutex covers each append.
  auto log = std::make_shared<std::vector<std::string>>();
  auto mu = std::make_shared<std::mutex>();
  auto note = [log, mu](std::string s) {
    std::lock_guard<std::mutex> g(*mu);
    log->push_back(std::move(s));
  };
  thread::spawn([&] {
    // A hook has two halves: its body runs in the spawning thread, and the closure it returns runs
    // in the new thread before that thread's own body.
    thread::add_spawn_hook([note](const Thread&) {
      note("A in parent");
      return [note] { note("A in child"); };
    });
    // The hook reads the child's name without checking for none, so each thread spawned while it
    // applies must have a name.
    thread::add_spawn_hook([note](const Thread& child) {
      note("B in parent for " + str(*child.name()));
      return [note] { note("B in child"); };
    });
    // A child and, spawned from it, a grandchild: both run B then A, with no re-registration.
    Builder()
        .name("child")
        .spawn([note] {
          note("child body");
          Builder()
              .name("grandchild")
              .spawn([note] { note("grandchild body"); })
              .unwrap()
              .join()
              .unwrap();
        })
        .unwrap()
        .join()
        .unwrap();
    // no_hooks: nothing runs for the child, and its own children inherit nothing.
    Builder()
        .no_hooks()
        .spawn([note] {
          note("plain child body");
          // Spawned with hooks allowed but unnamed: hook B would be reading a missing name here if
          // the list had been inherited.
          thread::spawn([note] { note("plain grandchild body"); }).join().unwrap();
        })
        .unwrap()
        .join()
        .unwrap();
  })
      .join()
      .unwrap();
  // Later hooks run first, in the parent and again in the child. Every spawn is joined before the
  // next step, so the order of the log is fixed.
  const std::vector<std::string> expected = {
      "B in parent for child",
      "A in parent",
      "B in child",
      "A in child",
      "child body",
      "B in parent for grandchild",
      "A in parent",
      "B in child",
      "A in child",
      "grandchild body",
      "plain child body",
      "plain grandchild body",
  };
  // No lock is needed for this read: all the threads that write to the log have been joined.
  EXPECT_EQ(*log, expected);
}

TEST(SpawnHooks, APanickingHookFailsTheSpawnInTheParent) {
  // The panic travels in two steps: the inner spawn panics in the middle thread, whose join gives
  // an Err, and the unwrap of that Err panics here. The text is therefore the unwrap's message,
  // not the hook's.
  std::string text = panic_text([] {
    thread::spawn([] {
      thread::add_spawn_hook(
          [](const Thread&) -> void (*)() { vela::core::panicking::panic("hook refused"); });
      (void)thread::spawn([] {});
    })
        .join()
        .unwrap();
  });
  EXPECT_NE(text.find("called `Result::unwrap()` on an `Err` value"), std::string::npos) << text;
}

TEST(Scope, ThreadsBorrowAndAllFinishBeforeReturn) {
  int a = 0, b = 0;
  // The scope returns what its body returns: 40 from the joined thread plus 2.
  int sum = thread::scope([&](const thread::Scope& s) {
    // The handle is discarded, so only the end of the scope waits for this thread. That wait is
    // what makes it sound to borrow the plain int and read it afterwards.
    s.spawn([&] { a = 1; });
    auto h = s.spawn([&] {
      b = 2;
      return 40;
    });
    return std::move(h).join().unwrap() + 2;
  });
  EXPECT_EQ(sum, 42);
  EXPECT_EQ(a + b, 3);
}

TEST(Scope, UnjoinedPanicPanicsTheScopeAJoinedOneDoesNot) {
  constexpr vela::Location SITE{"src/scoped.vl", 1, 1};
  std::atomic<bool> other_ran{false};
  // The scope panics with a message of its own, not with the thread's "scoped failure".
  EXPECT_EQ(panic_text([&] {
              thread::scope([&](const thread::Scope& s) {
                s.spawn([&] { vela::core::panicking::panic("scoped failure", SITE); });
                s.spawn([&] { other_ran = true; });
              });
            }),
            "a scoped thread panicked");
  // One thread's panic does not cut the scope short: the other thread has still run to its end.
  EXPECT_TRUE(other_ran.load());

  EXPECT_EQ(panic_text([&] {
              thread::scope([&](const thread::Scope& s) {
                auto h = s.spawn([&] { vela::core::panicking::panic("scoped failure", SITE); });
                s.spawn([] {});
                // Joining hands the panic to the caller as an Err, so the scope no longer counts
                // it and ends normally.
                EXPECT_TRUE(std::move(h).join().is_err());
              });
            }),
            "<no panic>");

  // The scope's own panic continues once its threads are done.
  std::atomic<bool> finished{false};
  EXPECT_EQ(panic_text([&] {
              thread::scope([&](const thread::Scope& s) {
                s.spawn([&] {
                  // The delay makes it likely that the body panics while this thread is still
                  // running, so that the scope really has to wait.
                  thread::sleep(Duration::from_millis(20));
                  finished = true;
                });
                vela::core::panicking::panic("scope body failed", SITE);
              });
            }),
            "scope body failed");
  // Had the panic left the scope without waiting, the thread could still be asleep and the flag
  // false.
  EXPECT_TRUE(finished.load());
}

TEST(Scope, DebugForm) {
  // The field printed as `main_thread` is the thread that opened the scope, so its id is read here
  // first.
  const std::string id = std::to_string(thread::current::current().id().as_u64());
  thread::scope([&](const thread::Scope& s) {
    EXPECT_EQ(S(vela::format("{:?}", s)),
              "Scope { num_running_threads: 0, a_thread_panicked: false, main_thread: Thread { "
              "id: ThreadId(" +
                  id + "), name: None, .. }, .. }");
  });
}

TEST(Park, UnparkBeforeParkAndAcrossThreads) {
  // The token is left before anyone parks, so the first park returns at once and uses it up.
  // Tokens do not add up, and the timed park after it finds none.
  thread::current::current().unpark();
  thread::park();                                  // the token is consumed at once
  thread::park_timeout(Duration::from_millis(1));  // no token: times out

  // The child needs a handle to this thread in order to wake it.
  Thread me = thread::current::current();
  std::atomic<bool> done{false};
  auto h = thread::spawn([&] {
    // The flag is set before the wake-up. In the other order this thread could use up the token,
    // find the flag still false and park again with nobody left to wake it.
    done = true;
    me.unpark();
  });
  while (!done.load()) thread::park();
  // The closure borrows `done` and `me`, so the thread must be finished before they go out of
  // scope.
  std::move(h).join().unwrap();
  thread::park_timeout_ms(0);
}

TEST(Sleep, PastDeadlineReturnsAtOnceAndSleepLastsAtLeastItsDuration) {
  // The deadline lies one second in the past, so there is nothing to wait for.
  thread::sleep_until(vela::std::time::Instant::now() - Duration::from_secs(1));
  const auto start = vela::std::time::Instant::now();
  thread::sleep_ms(15);
  thread::sleep(Duration::from_millis(5));
  // 15 ms and 5 ms make the 20 ms. Only a lower bound is checked, since a sleep may run over on a
  // busy machine.
  EXPECT_GE(start.elapsed(), Duration::from_millis(20));
}

}  // namespace
