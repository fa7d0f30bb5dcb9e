// Under the thread sanitizer, programs using the locks get real reports and no false ones.
#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

#if defined(VELA_SANITIZE_THREAD)
vela::test::Outcome run_scenario(const std::string& scenario) {
  vela::test::Launch launch;
  launch.program = "tsan_locks";
  launch.args = {scenario};
  launch.env["TSAN_OPTIONS"] = "halt_on_error=0 exitcode=66";
  return vela::test::run(launch);
}

TEST(ThreadSanitizer, ReportsARealRace) {
  auto o = run_scenario("race");
  EXPECT_TRUE(o.exited_with(66)) << vela::test::describe(o);
  EXPECT_NE(o.err.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << o.err;
}

TEST(ThreadSanitizer, DataGuardedByTheLocksIsNoRace) {
  auto o = run_scenario("guarded");
  EXPECT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.err, "");
}

// Only the lock annotations let the sanitizer see that these are locks at all.
TEST(ThreadSanitizer, FindsALockOrderInversion) {
  auto o = run_scenario("inversion");
  EXPECT_TRUE(o.exited_with(66)) << vela::test::describe(o);
  EXPECT_NE(o.err.find("WARNING: ThreadSanitizer: lock-order-inversion"), std::string::npos)
      << o.err;
}
#endif

}  // namespace
