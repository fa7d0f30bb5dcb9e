// Whole-process behaviour of thread-local values: the order of destruction at thread exit and
// the fatal runtime errors.
#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

vela::test::Outcome run_scenario(const std::string& scenario) {
  vela::test::Launch launch;
  launch.program = "thread_local";
  launch.args = {scenario};
  launch.env["VELA_BACKTRACE"] = std::nullopt;
  return vela::test::run(launch);
}

// Values are dropped last-registered first, a value first touched inside another value's
// destructor is still dropped, the fallback list runs after them (entries added by its own
// destructors included), and the thread's handle is released last.
TEST(ThreadLocalProcess, DestructorOrderAtThreadExit) {
  auto o = run_scenario("exit_order");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            "drop early (slot alive)\n"
            "drop late (first touched in a destructor) (slot alive)\n"
            "fallback entry\n"
            "fallback entry registered by a destructor\n"
            "release handle 1000 (slot destroyed)\n"
            "joined\n");
  EXPECT_EQ(o.err, "");
}

TEST(ThreadLocalProcess, PanickingDestructorAborts) {
  auto o = run_scenario("panicking_dtor");
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  EXPECT_EQ(o.out, "");
  const std::string fatal = "fatal runtime error: thread local panicked on drop, aborting\n";
  ASSERT_GE(o.err.size(), fatal.size());
  EXPECT_EQ(o.err.substr(o.err.size() - fatal.size()), fatal);
  EXPECT_NE(o.err.find("panicked at src/main.vl:4:9:\ndropping\n"), std::string::npos) << o.err;
}

TEST(ThreadLocalProcess, ReenteredFallbackRegistrationAborts) {
#if defined(VELA_SANITIZED)
  GTEST_SKIP() << "the scenario interposes malloc, which the sanitizers own";
#endif
  auto o = run_scenario("reentrant_fallback");
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "fatal runtime error: the global allocator may not use TLS with destructors, "
            "aborting\n");
}

}  // namespace
