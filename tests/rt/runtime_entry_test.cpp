// Whole-process behaviour of the runtime entry and process exit.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/harness/harness.h"

namespace {

using vela::test::Fd;
using vela::test::Launch;
using vela::test::Outcome;

std::string temp_path(const char* name) {
  return ::testing::TempDir() + name + std::to_string(getpid());
}

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(RuntimeEntry, ClosedStandardDescriptorsAreReopenedOnNullDevice) {
  struct Case {
    Fd in, out, err;
    const char* expected;
  } cases[] = {
      // All three closed: the first is opened, the other two duplicate it.
      {Fd::Closed, Fd::Closed, Fd::Closed, "0:null 1:null 2:null shared01=1 shared02=1\n"},
      // Only 1 closed: it gets the null device; 0 and 2 stay as they were.
      {Fd::Pipe, Fd::Closed, Fd::Pipe, "0:other 1:null 2:other shared01=0 shared02=0\n"},
  };
  for (const Case& c : cases) {
    std::string path = temp_path("fds");
    Launch r;
    r.program = "rt_entry";
    r.args = {"fds", path};
    r.in = c.in;
    r.out = c.out;
    r.err = c.err;
    Outcome o = vela::test::run(r);
    EXPECT_TRUE(o.exited_with(0)) << vela::test::describe(o);
    EXPECT_EQ(read_file(path), c.expected);
    unlink(path.c_str());
  }
}

// Hides /dev/null behind an empty tmpfs in a private mount namespace of the child.
void hide_null_device() {
  if (unshare(CLONE_NEWNS) != 0) _exit(125);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(125);
  if (mount("none", "/dev", "tmpfs", 0, nullptr) != 0) _exit(125);
}

TEST(RuntimeEntry, MissingNullDeviceAbortsSilently) {
  Launch r;
  r.program = "rt_entry";
  r.args = {"return", "0"};
  r.in = r.out = Fd::Closed;
  r.err = Fd::Pipe;  // descriptor 2 stays open so we can see that nothing is printed
  r.before_exec = hide_null_device;
  Outcome o = vela::test::run(r);
  if (o.exited_with(125)) GTEST_SKIP() << "no mount namespaces here (needs CAP_SYS_ADMIN)";
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "");
}

TEST(RuntimeEntry, ExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"return", "3"}, 3},  {{"return", "-1"}, 255},     {{"exit", "42"}, 42},
      {{"exit", "-1"}, 255}, {{"exit-code", "200"}, 200},
  };
  for (const Case& c : cases) {
    Outcome o = vela::test::run("rt_entry", c.args);
    EXPECT_TRUE(o.exited_with(c.status))
        << c.args[0] << " " << c.args[1] << ": " << vela::test::describe(o);
  }
}

void inherit_ignored_sigpipe() {
  signal(SIGPIPE, SIG_IGN);
}

TEST(RuntimeEntry, SigpipeChoices) {
  struct Case {
    const char* choice;
    void (*before_exec)();  // the disposition the program inherits (the harness resets to default)
    bool killed;
  } cases[] = {
      {"0", nullptr, false},  // default: ignored, the write fails with EPIPE
      {"2", nullptr, false},  // explicitly ignored
      {"3", inherit_ignored_sigpipe,
       true},                // explicitly the default action, even if inherited ignored
      {"1", nullptr, true},  // inherit: the default action stays
      {"1", inherit_ignored_sigpipe, false},  // inherit: the ignored disposition stays
  };
  for (const Case& c : cases) {
    Launch r;
    r.program = "rt_entry";
    r.args = {"sigpipe", "", c.choice};
    r.before_exec = c.before_exec;
    Outcome o = vela::test::run(r);
    if (c.killed) {
      EXPECT_TRUE(o.killed_by(SIGPIPE)) << "choice " << c.choice << ": " << vela::test::describe(o);
    } else {
      EXPECT_TRUE(o.exited_with(0)) << "choice " << c.choice << ": " << vela::test::describe(o);
      EXPECT_EQ(o.err, "write failed: Broken pipe\n");
    }
  }
}

TEST(RuntimeEntry, OnlyTheFirstExitingThreadExits) {
  Outcome o = vela::test::run("rt_entry", {"two-threads"});
  EXPECT_TRUE(o.exited_with(7)) << vela::test::describe(o);
  EXPECT_EQ(o.err, "first exit handler done\n");
}

TEST(RuntimeEntry, ExitFromAnExitHandlerAborts) {
  Outcome o = vela::test::run("rt_entry", {"reentrant"});
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  EXPECT_NE(o.err.find(":\nstd::process::exit called re-entrantly\n"), std::string::npos) << o.err;
}

TEST(RuntimeEntry, ArgumentsAndMainThreadAreRecorded) {
  Outcome o = vela::test::run("rt_entry", {"args", "b c", ""});
  EXPECT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out, "[" + vela::test::program_path("rt_entry") + "][args][b c][]\n");
  o = vela::test::run("rt_entry", {"main-id"});
  EXPECT_EQ(o.out, "main=1\n");
}

}  // namespace

namespace {

// A panic in the runtime's own steps (here: an unknown SIGPIPE choice) is reported by the
// panic hook and then ends as a fatal runtime error, before the entry function runs.
TEST(RuntimeEntry, PanicDuringInitializationIsFatal) {
  Outcome o = vela::test::run("rt_entry", {"return", "0", "7"});
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  EXPECT_NE(o.err.find(":\ninternal error: entered unreachable code\n"), std::string::npos)
      << o.err;
  const std::string tail = "fatal runtime error: initialization or cleanup bug, aborting\n";
  ASSERT_GE(o.err.size(), tail.size());
  EXPECT_EQ(o.err.substr(o.err.size() - tail.size()), tail);
}

}  // namespace
