// Whole-process behaviour of the stack-overflow guard: the report of an overflow on the main
// thread and in spawned threads, faults that are not overflows, and a program's own handler.
#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

// A sanitizer installs its own SIGSEGV handler before the runtime entry runs, so the guard
// keeps it and reports nothing: the guard's own behaviour is seen only in ordinary builds.
#if defined(VELA_SANITIZED)
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "the sanitizer handles SIGSEGV itself"
#else
#define SKIP_UNDER_SANITIZERS() static_cast<void>(0)
#endif

TEST(StackOverflowProcess, RecursionIsReportedWithTheThreadsName) {
  SKIP_UNDER_SANITIZERS();
  const std::pair<const char*, const char*> cases[] = {
      {"main", "main"},
      {"named", "deep worker"},
      // An unnamed spawned thread has no name in its guard record.
      {"unnamed", "<unknown>"},
  };
  for (auto [scenario, name] : cases) {
    auto o = vela::test::run_scenario("stack_overflow", scenario);
    EXPECT_TRUE(o.killed_by(SIGABRT)) << scenario << ": " << vela::test::describe(o);
    EXPECT_EQ(o.err, "\nthread '" + std::string(name) + "' (" + vela::test::printed(o, "tid") +
                         ") has overflowed its stack\n"
                         "fatal runtime error: stack overflow, aborting\n")
        << scenario;
  }
}

TEST(StackOverflowProcess, OtherFaultsEndWithTheSignalAndNoReport) {
  SKIP_UNDER_SANITIZERS();
  for (const char* scenario : {"null_write", "null_write_in_thread"}) {
    auto o = vela::test::run_scenario("stack_overflow", scenario);
    EXPECT_TRUE(o.killed_by(SIGSEGV)) << scenario << ": " << vela::test::describe(o);
    EXPECT_EQ(o.err, "") << scenario;
  }
}

TEST(StackOverflowProcess, EveryThreadGetsAnAlternateStackOfTheRuleSize) {
  SKIP_UNDER_SANITIZERS();
  auto o = vela::test::run_scenario("stack_overflow", "altstacks");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  const std::string expected = o.out.substr(10, o.out.find('\n') - 10);
  EXPECT_EQ(o.out,
            "expected: " + expected + "\nmain: " + expected + "\nspawned: " + expected + "\n");
}

TEST(StackOverflowProcess, AProgramsOwnHandlerIsKept) {
  auto o = vela::test::run_scenario("own_sigsegv", "null_write");
  EXPECT_TRUE(o.exited_with(3)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            "SIGSEGV handler kept: yes\n"
            "SIGBUS handler installed: yes\n"
            "own handler\n");
  EXPECT_EQ(o.err, "");
}

}  // namespace
