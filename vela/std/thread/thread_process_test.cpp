// Whole-process behaviour of threads: ids and names from the start of a process, the panic
// report of a spawned thread, the stack-size rules, spawn failures, sleeping and the fatal
// errors.
#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

// Runs one scenario of the "threads" program as a process of its own, so a test can see an abort,
// the exit status and the ids handed out from process start without disturbing the test binary.
vela::test::Outcome run_scenario(const std::string& scenario) {
  return vela::test::run_scenario("threads", scenario);
}

const std::string NOTE =
    "note: run with `VELA_BACKTRACE=1` environment variable to display a backtrace\n";

TEST(ThreadProcess, MainThreadIsIdOneAndNamedMainWithoutAStoredName) {
  auto o = run_scenario("identity");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  // The numbers are exact because the process is fresh: the main thread has id 1, its child 2, and
  // the next id is 3. The C name is the four letters of "main" plus its NUL, hence 5 bytes ending
  // in 0.
  EXPECT_EQ(o.out,
            "Thread { id: ThreadId(1), name: Some(\"main\"), .. }\n"
            "cname bytes 5, last 0\n"
            "child id 2, next 3\n");
}

TEST(ThreadProcess, PanicReportOfASpawnedThreadCarriesItsName) {
  // The long name has 23 bytes, more than the 15 the OS keeps, so a report built from the OS name
  // would fail here.
  const std::pair<const char*, const char*> cases[] = {
      {"panic_named", "worker-with-a-long-name"},
      {"panic_unnamed", "<unnamed>"},
  };
  for (auto [scenario, name] : cases) {
    auto o = run_scenario(scenario);
    ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
    // The whole of the error output is compared. The OS thread id differs from run to run, so the
    // expected text takes it from what the scenario printed under "tid".
    EXPECT_EQ(o.err, "\nthread '" + std::string(name) + "' (" + vela::test::printed(o, "tid") +
                         ") panicked at src/worker.vl:4:9:\nworker failed\n" + NOTE);
    // Skips the first line of the output. The exit status of 0 together with "joined: Err" shows
    // that the child's panic ended only the child.
    EXPECT_EQ(o.out.substr(o.out.find('\n') + 1), "joined: Err\n");
  }
}

TEST(ThreadProcess, StackSizeRoundedUpToPagesWhenRefusedThenInvalid) {
  auto o = run_scenario("stack_rounding");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  // The first three lines show an odd size refused, then accepted once rounded up to whole pages.
  // The last three show a size in pages refused twice, which ends in an InvalidInput error.
  EXPECT_EQ(o.out,
            "setstacksize(odd) -> EINVAL\n"
            "setstacksize(pages) -> 0\n"
            "stack: rounded up\n"
            "setstacksize(pages) -> EINVAL\n"
            "setstacksize(pages) -> EINVAL\n"
            "refused: Error { kind: InvalidInput, message: \"invalid stack size\" }\n");
}

TEST(ThreadProcess, DefaultStackSizeFromTheEnvironmentOnce) {
  // An empty `value` stands for an unset variable. The default of 2097152 bytes is 2 MiB, and text
  // that does not parse as an unsigned number falls back to it.
  struct Case {
    std::optional<std::string> value;
    std::string size, stack;
  } cases[] = {
      {std::nullopt, "2097152", "that"},  // the platform default
      {"3000000", "3000000", "that"},
      // Told apart from "not computed", and raised to the C library's minimum.
      {"0", "0", "raised to the minimum"},
      {"lots", "2097152", "that"},  // not a number: the default
      {"-5", "2097152", "that"},
  };
  for (const auto& [value, size, stack] : cases) {
    // Launched by hand because `run_scenario` has no way to pass an environment variable.
    vela::test::Launch launch;
    launch.program = "threads";
    launch.args = {"min_stack"};
    launch.env["VELA_MIN_STACK"] = value;
    auto o = vela::test::run(launch);
    ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
    // The size is printed three times and must agree each time, also for "0", where a cache that
    // used 0 for "not computed" would be caught out.
    EXPECT_EQ(o.out, "min_stack " + size + ", again " + size + ", cached " + size +
                         "\nthread stack: " + stack + "\none-byte request: raised\n")
        << value.value_or("unset");
  }
}

TEST(ThreadProcess, FailedSpawnPanics) {
  auto o = run_scenario("spawn_fails");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  // Code 11 is EAGAIN on Linux, reported as WouldBlock. The scenario still exits with 0, so the
  // panic is caught there and its text printed.
  EXPECT_EQ(o.out,
            "failed to spawn thread: Os { code: 11, kind: WouldBlock, message: \"Resource "
            "temporarily unavailable\" }\n");
}

TEST(ThreadProcess, ZeroSleepMakesNoCallAndInterruptedSleepLastsItsDuration) {
  auto o = run_scenario("sleep");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  // A signal that cuts a sleep short must not shorten it: the remaining time still has to be
  // slept.
  EXPECT_EQ(o.out, "zero: 0 calls\ninterrupted: yes, whole duration: yes\n");
}

TEST(ThreadProcess, CurrentAfterTheHandleWasReleased) {
  auto o = run_scenario("tls_destroyed");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  // Once the thread's local data is gone, `current` panics while `current_or_unnamed` still
  // answers with the right id but no name. Blocking on a channel has to keep working in that
  // state, both for a timeout and for a delivered value.
  EXPECT_EQ(o.out,
            "current: use of std::thread::current() is not possible after the thread's local "
            "data has been destroyed\n"
            "current_or_unnamed: id kept, name none\n"
            "channel: timed out, then 7\n"
            "joined\n");

  // Parking cannot let that panic unwind: it is fatal.
  o = run_scenario("park_destroyed");
  // Only the end of the error output is fixed here, because the panic's own report comes before
  // the fatal message.
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  EXPECT_TRUE(vela::test::ends_with(
      o.err,
      "fatal runtime error: an irrecoverable error occurred while synchronizing threads, "
      "aborting\n"))
      << o.err;
  EXPECT_NE(o.err.find("use of std::thread::current() is not possible"), std::string::npos);
}

TEST(ThreadProcess, CurrentReenteredWhileItsHandleIsMadeIsFatal) {
#if defined(VELA_SANITIZED)
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#endif
  auto o = run_scenario("current_while_made");
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  // Compared whole, unlike the other fatal cases: no panic report may come before the message.
  EXPECT_EQ(o.err,
            "fatal runtime error: \nAttempted to access thread-local data while allocating said "
            "data.\nDo not access functions that allocate in the global allocator!\nThis is a bug "
            "in the global allocator.\n, aborting\n");
}

TEST(ThreadProcess, PanickingDropOfAnUnjoinedResultIsFatal) {
  auto o = run_scenario("result_drop_panics");
  // The result has no joiner to receive a second panic, so the process aborts instead of carrying
  // on.
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  EXPECT_TRUE(vela::test::ends_with(
      o.err, "fatal runtime error: thread result panicked on drop, aborting\n"))
      << o.err;
}

}  // namespace
