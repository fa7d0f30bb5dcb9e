// Whole-process spawning scenarios of tp_process: which path each kind of command takes, faults
// in the spawn calls, the descriptors a child sees, the standard streams swapped, signals
// arriving all the time, many spawning threads against environment writers, exec in place,
// the supplementary-group rule for an unprivileged caller, and a child's signal state.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

#if defined(VELA_SANITIZED)
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "the sanitizer runtime must be preloaded first"
#else
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

vela::test::Outcome run(const std::string& scenario, bool shim = false, int timeout = 120) {
  vela::test::Launch l;
  l.program = "process";
  l.args = {scenario};
  if (shim) l.env["LD_PRELOAD"] = std::string(VELA_TEST_PROGRAM_DIR) + "/libvela_fault.so";
  l.timeout_seconds = timeout;
  return vela::test::run(l);
}

// Where a pidfd request goes here: pidfd_spawnp when the C library has it and the kernel
// gives pidfds, the fork path when only the kernel does, and the spawn interface without a
// pidfd when neither does.
std::string pidfd_path() {
  long fd = syscall(434, getpid(), 0);
  if (fd < 0) return "spawn";
  close(static_cast<int>(fd));
  bool spawnp = dlsym(RTLD_DEFAULT, "pidfd_spawnp") && dlsym(RTLD_DEFAULT, "pidfd_getpid");
  return spawnp ? "spawn" : "fork";
}

TEST(SpawnProcess, EachKindOfCommandTakesItsPath) {
  SKIP_UNDER_SANITIZERS();
  auto o = run("paths", true);
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            "bare name: spawn\n"
            "PATH set: fork\n"
            "Path set: spawn\n"
            "PATH removed: fork\n"
            "cleared: fork\n"
            "working directory: spawn\n"
            "process group: spawn\n"
            "session: spawn\n"
            "uid: fork\n"
            "gid: fork\n"
            "groups: fork\n"
            "pre_exec: fork\n"
            "pidfd: " +
                pidfd_path() +
                "\n"
                "PATH set, program with a slash: spawn\n"
                "C library 2.23: fork\n"
                "C library 2.24: spawn\n"
                "C library 3: fork\n"
                "C library x.y: fork\n");
}

TEST(SpawnProcess, FaultsInTheSpawnCallsAreReportedOrRetried) {
  SKIP_UNDER_SANITIZERS();
  auto o = run("faults", true);
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            "fork eagain: WouldBlock 11\n"
            "set_var after: ok\n"
            "execvp E2BIG: ArgumentListTooLong 7\n"
            "posix_spawnp ENOMEM: OutOfMemory 12\n"
            "recv and waitpid interrupted: exit status: 4\n"
            "poll interrupted: out\n|err\n\n");
}

TEST(SpawnProcess, AShortReportFromTheChildPanics) {
  SKIP_UNDER_SANITIZERS();
  auto o = run("short_report", true);
  EXPECT_TRUE(o.exited_with(101)) << vela::test::describe(o);
  EXPECT_NE(o.err.find(":\nshort read on the CLOEXEC pipe\n"), std::string::npos) << o.err;
}

TEST(SpawnProcess, NoDescriptorOfTheParentLeaksIntoAChild) {
  auto o = run("fds");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  std::string three_paths =
      "spawn path: 0 1 2\n"
      "fork path: 0 1 2\n"
      "pidfd: 0 1 2\n";
  EXPECT_EQ(o.out, three_paths + three_paths + three_paths +
                       "pipe as stdin: 0 1 2\n"
                       "asked for 7: 0 1 2 7\n");
}

TEST(SpawnProcess, StdoutAndStderrSwapped) {
  auto o = run("swap");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out, "err\nerr\n");
  EXPECT_EQ(o.err, "out\nout\n");
}

TEST(SpawnProcess, SpawnsWaitsAndCollectsWhileSignalsArrive) {
  auto o = run("signals");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out, "signals: 60 rounds, 0 wrong, signals handled\n");
}

TEST(SpawnProcess, SixteenSpawningThreadsAgainstEnvironmentWriters) {
  auto o = run("storm", false, 120);
  ASSERT_FALSE(o.timed_out) << "deadlocked";
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out, "storm: 320 ok, 0 failed\n");
}

TEST(SpawnProcess, ExecReplacesTheProcessOrReturnsTheError) {
  auto o = run("exec");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            "exec missing: NotFound 2\n"
            "exec nul: InvalidInput -1\n"
            "replaced from replaced-sh\n");
}

TEST(SpawnProcess, ChildStartsWithDefaultSigpipeAndNothingBlocked) {
  auto o = run("sigreset");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            "spawn: pipe default, blocked 0000000000000000\n\n"
            "fork: pipe default, blocked 0000000000000000\n\n");
}

TEST(SpawnProcess, PidfdProbeHittingEmfileIsRetriedNextTime) {
#if defined(VELA_SANITIZED)
  // The sanitizer runtime needs descriptors of its own (a pipe to probe memory) while the
  // table is full.
  GTEST_SKIP() << "the sanitizer runtime cannot work with a full descriptor table";
#endif
  auto o = run("emfile");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            "full table: Uncategorized 24\n"
            "afterwards: as the kernel allows\n");
}

// Run as nobody with no supplementary groups: dropping the groups before switching to its own
// uid is refused (EPERM) and skipped; a list of groups the caller asked for is not.
TEST(SpawnProcess, UnprivilegedUidSwitchGoesOnWhenSetgroupsIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "setpriv needs root to become nobody";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  vela::test::Launch l;
  l.program = "/usr/bin/setpriv";
  l.args = {"--reuid=65534", "--regid=65534", "--clear-groups", vela::test::program_path("process"),
            "setgroups"};
  auto o = vela::test::run(l);
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            "own uid: exit status: 0, uid=65534 gid=65534 groups=0\n\n"
            "explicit groups: PermissionDenied 1\n");
}

}  // namespace
