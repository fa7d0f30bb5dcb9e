// Fault injection under name resolution and the socket calls: tp_fault_net runs each scenario
// with the shim preloaded. Literal addresses never reach getaddrinfo; entries of other families
// are skipped; resolver failures carry their exact texts; only an older C library re-reads its
// configuration after a failure; connect, accept4, poll and gethostname ride out interruptions.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

#if defined(VELA_SANITIZED)
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "the sanitizer runtime must be preloaded first"
#else
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

struct Scenario {
  const char* name;
  std::string expected;
};

class FaultNet : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultNet, Scenario) {
  SKIP_UNDER_SANITIZERS();
  vela::test::Launch l;
  l.program = "fault_net";
  l.args = {GetParam().name};
  l.env["LD_PRELOAD"] = std::string(VELA_TEST_PROGRAM_DIR) + "/libvela_fault.so";
  auto o = vela::test::run(l);
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shim, FaultNet,
    ::testing::Values(
        Scenario{"resolver",
                 "[::1]:8080 -> [::1]:8080, lookups 0\n"
                 "(::1, 80) -> [::1]:80, lookups 0\n"
                 "(127.0.0.1, 80) -> 127.0.0.1:80, lookups 0\n"
                 "::1:8080 -> [::1]:8080, lookups 1\n"},
        Scenario{"other_family", "::1:8080 with a unix entry -> [::1]:8080, entries spliced 1\n"},
        Scenario{"failures",
                 "gai -2: error failed to lookup address information: Name or service not known\n"
                 "gai -11: error " +
                     std::string(strerror(5)) +
                     " (os error 5)\n"
                     "C library 2.25: failure re-reads the configuration 1 time(s)\n"
                     "C library 2.26: failure re-reads the configuration 0 time(s)\n"
                     "C library 2.36: failure re-reads the configuration 0 time(s)\n"
                     "C library 1.9: failure re-reads the configuration 1 time(s)\n"
                     "C library unknown: failure re-reads the configuration 0 time(s)\n"},
        Scenario{"interrupted",
                 "connect through 2 interruptions: connected, connect calls 3\n"
                 "accept through 2 interruptions: the client, accept4 calls 3\n"
                 "EISCONN: counts as connected\n"
                 "connect_timeout through 3 interrupted polls: connected, poll calls 4\n"
                 "connect_timeout of 1 ns: connection timed out, poll calls 0\n"},
        Scenario{"hostname",
                 "hostname after 2 refusals: the name, gethostname calls 3\n"
                 "hostname eperm: " +
                     std::string(strerror(1)) + " (os error 1)\n"}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
