// Spawning real children from the test process: program lookup in the child's PATH, missing
// programs through both spawn paths without leaving zombies, setup failures reported with
// their error numbers, root and working directories, process groups and sessions, waiting,
// signalling, pidfds, pipes between children, and collecting large outputs.
#include "vela/std/process/child.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"
#include "vela/std/env/vars.h"
#include "vela/std/process/process.h"

namespace {

namespace io = vela::std::io;
using vela::Slice;
using vela::Str;
using vela::u8;
using vela::std::process::Child;
using vela::std::process::Command;
using vela::std::process::ExitStatus;
using vela::std::process::Output;
using vela::std::process::Stdio;
using vela::test::io::debug;
using vela::test::io::display;
using vela::test::io::TempDir;
using vela::test::io::text;

Str S(const std::string& s) {
  return Str(s.data(), s.size());
}

// Children of this process the kernel still holds, zombies included.
int children_of_this_process() {
  // Walks the numeric entries of /proc and compares each one's parent id with this process.
  int count = 0;
  DIR* d = opendir("/proc");
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    // A process may vanish between the listing and the open; its text is then empty and it is
    // skipped.
    if (close == std::string::npos) continue;
    // The command name stands in parentheses and may itself hold spaces or ")", so parsing starts
    // after the last ")". Skipping ") " leads to the state, then the parent id.
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == getpid()) ++count;
  }
  closedir(d);
  return count;
}

// Field `n` (1-based) of /proc/PID/stat.
long stat_field(unsigned pid, int n) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  // The first field after the name is number 3, so n must be at least 3. For n = 5 the loop reads
  // fields 3, 4 and 5 and keeps the last.
  for (int i = 3; i <= n; ++i) rest >> field;
  return std::stol(field);
}

void write_file(const std::string& path, const std::string& body, mode_t mode) {
  // The temporary stream is flushed and closed at the end of this statement, before the mode
  // changes. chmod then sets the mode exactly, whatever the umask was.
  std::ofstream(path) << body;
  chmod(path.c_str(), mode);
}

// A command forced onto the fork path without changing what the child does.
Command& on_fork_path(Command& c) {
  return c.uid(getuid());
}

TEST(Spawn, BareNameIsSearchedInTheChildsPath) {
  TempDir dir;
  // The script needs nothing from the replaced PATH: its interpreter is an absolute path and echo
  // is built into the shell.
  write_file(dir.file("vela-path-probe"), "#!/bin/sh\necho found in the new PATH\n", 0755);
  Command c("vela-path-probe");
  c.env("PATH", S(dir.path()));
  auto out = c.output();
  ASSERT_TRUE(out.is_ok()) << display(out.error());
  EXPECT_EQ(text(out->stdout.as_slice()), "found in the new PATH\n");
  // The parent's own PATH does not have it.
  auto parent = Command("vela-path-probe").output();
  ASSERT_TRUE(parent.is_err());
  EXPECT_EQ(parent.error().kind(), io::ErrorKind::NotFound);
}

TEST(Spawn, MissingProgramIsEnoentThroughBothPathsAndLeavesNoZombie) {
  // A baseline instead of zero, since other tests in this process may leave children that nobody
  // has reaped.
  const int before = children_of_this_process();
  for (int fork_path = 0; fork_path < 2; ++fork_path) {
    // The bare name goes through the PATH search, the one with slashes is used as a path; both
    // must end in ENOENT.
    for (const char* program : {"vela-no-such-program", "/nonexistent/vela-program"}) {
      SCOPED_TRACE(std::string(program) + (fork_path ? " (fork)" : " (spawn)"));
      Command c(program);
      if (fork_path) on_fork_path(c);
      auto r = c.spawn();
      ASSERT_TRUE(r.is_err());
      // 0 is no error number, so an error without one fails the comparison instead of panicking.
      EXPECT_EQ(r.error().raw_os_error().unwrap_or(0), ENOENT);
      EXPECT_EQ(display(r.error()), "No such file or directory (os error 2)");
      // The count is back at the baseline as soon as spawn returns, so a child that failed to
      // start has already been reaped.
      EXPECT_EQ(children_of_this_process(), before);
    }
  }
}

TEST(Spawn, FailuresInTheChildArriveWithTheirErrorNumbers) {
  TempDir dir;
  write_file(dir.file("not-executable"), "#!/bin/sh\n", 0644);
  const std::string not_exec = dir.file("not-executable");
  struct Case {
    const char* name;
    int expected;
    std::string program;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*build)(Command&);
  };
  const Case cases[] = {
      {"not executable", EACCES, not_exec, [](Command&) {}},
      {"missing directory", ENOENT, "true",
       [](Command& c) { c.current_dir("/nonexistent/vela-dir"); }},
      {"closure with an OS error", EXDEV, "true",
       [](Command& c) {
         c.pre_exec(
             [] { return io::Result<vela::Unit>(vela::Err(io::Error::from_raw_os_error(EXDEV))); });
       }},
      {"closure without an OS error", EINVAL, "true",
       [](Command& c) {
         // This error carries no OS number, and the parent is expected to see EINVAL in its place.
         c.pre_exec([] {
           return io::Result<vela::Unit>(vela::Err(io::Error::new_(io::ErrorKind::Other, "no")));
         });
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Command c(S(k.program));
    k.build(c);
    on_fork_path(c);
    auto r = c.status();
    // A failure before the program runs comes back as an error from status, not as an exit status.
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().raw_os_error().unwrap_or(0), k.expected);
  }
}

TEST(Spawn, PreExecClosuresRunInOrderAndTheFirstErrorStops) {
  int p[2];
  // Close-on-exec keeps both ends out of programs that get executed; the closures run before that
  // and can still write.
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  const int w = p[1];
  Command c("true");
  c.pre_exec([w] {
     (void)!write(w, "a", 1);
     return io::Result<vela::Unit>(vela::Ok());
   })
      .pre_exec([w] {
        (void)!write(w, "b", 1);
        return io::Result<vela::Unit>(vela::Err(io::Error::from_raw_os_error(ENOTTY)));
      })
      .pre_exec([w] {
        (void)!write(w, "c", 1);
        return io::Result<vela::Unit>(vela::Ok());
      });
  auto r = c.status();
  // The parent's write end must be closed before the read, or the read would block forever if no
  // closure had written.
  close(w);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().raw_os_error().unwrap_or(0), ENOTTY);
  char buf[8];
  ssize_t n = read(p[0], buf, sizeof buf);
  close(p[0]);
  // "ab" shows the order, and that the second closure still wrote before its error kept the third
  // from running.
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "ab");
}

TEST(Spawn, ChrootWithoutDirectoryRunsInTheNewRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "chroot needs root";
  TempDir root;
  write_file(root.file("marker"), "", 0644);
  // The pipe is opened before the chroot, so the closure can report through it from inside the new
  // root.
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  const int w = p[1];
  // The closure runs after chroot and chdir, just before the program would load: it reports
  // where the child is. The program itself is not inside the new root.
  Command c("/vela-not-in-the-root");
  c.chroot(S(root.path())).pre_exec([w] {
    char cwd[256] = "?";
    if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '?';
    (void)!write(w, cwd, strlen(cwd));
    (void)!write(w, access("/marker", F_OK) == 0 ? " marker" : " no marker",
                 access("/marker", F_OK) == 0 ? 7 : 10);
    return io::Result<vela::Unit>(vela::Ok());
  });
  auto r = c.status();
  close(w);
  // The spawn must fail, since the program does not exist under the new root; what the test is
  // after is the text in the pipe.
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().raw_os_error().unwrap_or(0), ENOENT);
  char buf[300];
  ssize_t n = read(p[0], buf, sizeof buf);
  close(p[0]);
  // "/" means that the working directory moved along with the root, and the marker is visible
  // directly below it.
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "/ marker");
}

TEST(Spawn, ProcessGroupAndSessionThroughBothPaths) {
  for (int fork_path = 0; fork_path < 2; ++fork_path) {
    SCOPED_TRACE(fork_path ? "fork" : "spawn");
    Command grouped("sleep");
    // Group 0 asks for a new group named after the child's own pid. The long sleep keeps the child
    // alive while /proc is read.
    grouped.arg("100").process_group(0);
    if (fork_path) on_fork_path(grouped);
    Child g = grouped.spawn().unwrap();
    EXPECT_EQ(stat_field(g.id(), 5), static_cast<long>(g.id()));  // pgrp
    EXPECT_NE(stat_field(g.id(), 6), static_cast<long>(g.id()));  // session
    (void)g.kill();
    (void)g.wait();

    Command leader("sleep");
    // setsid makes the child the leader of a new session, whose id is the child's pid;
    // process_group above left the session alone.
    leader.arg("100").setsid(true);
    if (fork_path) on_fork_path(leader);
    Child l = leader.spawn().unwrap();
    EXPECT_EQ(stat_field(l.id(), 6), static_cast<long>(l.id()));
    (void)l.kill();
    (void)l.wait();
  }
}

TEST(Spawn, EnvironmentRemovalsHideInheritedVariables) {
  // Changes the environment of the test process itself, so the variable is removed again at the
  // end.
  vela::std::env::set_var("VELA_INHERITED", "from parent");
  auto echo = [](void (*build)(Command&)) {
    Command c("sh");
    // "${NAME-unset}" falls back only when the variable is absent, so an empty value would show up
    // differently from a removed one.
    c.args({"-c", "echo \"${VELA_INHERITED-unset} ${VELA_SET-unset}\""});
    build(c);
    return text(c.output().unwrap().stdout.as_slice());
  };
  EXPECT_EQ(echo([](Command&) {}), "from parent unset\n");
  EXPECT_EQ(echo([](Command& c) { c.env_remove("VELA_INHERITED").env("VELA_SET", "1"); }),
            "unset 1\n");
  EXPECT_EQ(echo([](Command& c) { c.env("VELA_INHERITED", "replaced"); }), "replaced unset\n");
  // The absolute path keeps the program lookup independent of the cleared environment.
  Command only("/usr/bin/env");
  only.env_clear().env("ONLY", "1");
  EXPECT_EQ(text(only.output().unwrap().stdout.as_slice()), "ONLY=1\n");
  vela::std::env::remove_var("VELA_INHERITED");
}

TEST(Child, StatusesOfRealChildren) {
  auto sleeper = Command("sleep").arg("100").spawn();
  ASSERT_TRUE(sleeper.is_ok()) << display(sleeper.error());
  ASSERT_TRUE(sleeper->kill().is_ok());
  ExitStatus killed = *sleeper->wait();
  EXPECT_EQ(display(killed), "signal: 9 (SIGKILL)");
  // A child ended by a signal has no exit code.
  EXPECT_TRUE(killed.code().is_none());
  EXPECT_EQ(display(killed.exit_ok().error()),
            "process exited unsuccessfully: signal: 9 (SIGKILL)");

  ExitStatus ok = *Command("true").status();
  EXPECT_TRUE(ok.success());
  EXPECT_EQ(display(ok), "exit status: 0");
  ExitStatus three = *Command("sh").args({"-c", "exit 3"}).status();
  EXPECT_EQ(three.code().unwrap_or(-1), 3);
  EXPECT_EQ(display(three), "exit status: 3");
}

TEST(Child, KillAfterWaitSendsNothing) {
  Child c = Command("true").spawn().unwrap();
  ExitStatus s = c.wait().unwrap();
  EXPECT_TRUE(s.success());
  EXPECT_TRUE(c.kill().is_ok());
  EXPECT_TRUE(c.send_signal(SIGTERM).is_ok());
  EXPECT_EQ(c.wait().unwrap(), s);  // the kept status, no second reap
}

TEST(Child, TryWaitBeforeAndAfterExit) {
  // With its input pipe held open cat can't finish, so the first try_wait reliably finds it
  // running.
  Child c = Command("cat").stdin(Stdio::piped()).stdout(Stdio::null()).spawn().unwrap();
  auto running = c.try_wait();
  ASSERT_TRUE(running.is_ok());
  EXPECT_TRUE(running->is_none());
  c.stdin.reset();  // cat sees the end of its input and exits
  siginfo_t info{};
  // Blocks until cat has ended but leaves it to be reaped, so the next try_wait neither races with
  // the exit nor loses the status.
  ASSERT_EQ(waitid(P_PID, c.id(), &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
  auto ended = c.try_wait();
  ASSERT_TRUE(ended.is_ok() && ended->is_some());
  EXPECT_TRUE((*ended)->success());
  auto again = c.try_wait();
  ASSERT_TRUE(again.is_ok() && again->is_some());
  // The first star opens the io::Result, the second the Option inside it.
  EXPECT_EQ(**again, **ended);
  EXPECT_EQ(c.wait().unwrap(), **ended);
}

TEST(Child, WaitClosesStdinAndPipesConnectChildren) {
  Child cat = Command("cat").stdin(Stdio::piped()).spawn().unwrap();
  EXPECT_TRUE(cat.wait().unwrap().success());  // would block forever with stdin open

  Child producer = Command("echo").arg("through a pipe").stdout(Stdio::piped()).spawn().unwrap();
  Command upper("tr");
  // The read end moves into the second command, which makes the producer's output its input; the
  // emptied option is then reset.
  upper.args({"a-z", "A-Z"}).stdin(Stdio(std::move(*producer.stdout)));
  producer.stdout.reset();
  Output out = upper.output().unwrap();
  EXPECT_EQ(text(out.stdout.as_slice()), "THROUGH A PIPE\n");
  EXPECT_TRUE(producer.wait().unwrap().success());

  Child sort = Command("sort").stdin(Stdio::piped()).stdout(Stdio::piped()).spawn().unwrap();
  // The few bytes fit in the pipe's buffer. sort prints only after the end of its input, which
  // wait_with_output provides by closing stdin.
  ASSERT_TRUE(sort.stdin->write_all(Str("b\nc\na\n").as_bytes()).is_ok());
  Output sorted = std::move(sort).wait_with_output().unwrap();
  EXPECT_EQ(text(sorted.stdout.as_slice()), "a\nb\nc\n");
  EXPECT_EQ(debug(sorted.status), "ExitStatus(unix_wait_status(0))");
}

TEST(Child, StreamsFromAndToFiles) {
  TempDir dir;
  write_file(dir.file("in"), "from a file\n", 0644);
  Command upper("tr");
  upper.args({"a-z", "A-Z"})
      .stdin(Stdio(vela::std::fs::File::open(S(dir.file("in"))).unwrap()))
      .stdout(Stdio(vela::std::fs::File::create(S(dir.file("out"))).unwrap()));
  // status waits for tr to end, so the output file is complete before it is read back.
  EXPECT_TRUE(upper.status().unwrap().success());
  std::ifstream out(dir.file("out"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), "FROM A FILE\n");
}

TEST(Child, OutputDefaultsAndReuse) {
  // stdin is /dev/null under output: cat ends at once.
  Command cat("cat");
  Output a = cat.output().unwrap();
  EXPECT_TRUE(a.status.success());
  EXPECT_TRUE(a.stdout.is_empty());
  // The same command again, and with a stream of its own.
  Command greet("sh");
  greet.args({"-c", "echo hi; echo there >&2"});
  // Running a command does not use it up: the second round must give the same output.
  for (int i = 0; i < 2; ++i) {
    Output o = greet.output().unwrap();
    EXPECT_EQ(text(o.stdout.as_slice()), "hi\n");
    EXPECT_EQ(text(o.stderr.as_slice()), "there\n");
  }
  // A stream set explicitly wins over the capture that output sets up by default, so nothing
  // arrives in stderr.
  greet.stderr(Stdio::null());
  Output quiet = greet.output().unwrap();
  EXPECT_EQ(text(quiet.stdout.as_slice()), "hi\n");
  EXPECT_TRUE(quiet.stderr.is_empty());
}

TEST(Child, LargeStderrThenStdoutUnderOutput) {
  for (int fork_path = 0; fork_path < 2; ++fork_path) {
    Command c("sh");
    // Each stream gets 1 MiB, far more than a pipe holds, and stderr comes first. A parent that
    // read stdout to its end before touching stderr would deadlock. tr turns the zeros into "x" so
    // that swapped streams would be noticed.
    c.args({"-c", "head -c 1048576 /dev/zero >&2; head -c 1048576 /dev/zero | tr '\\0' x"});
    if (fork_path) on_fork_path(c);
    Output o = c.output().unwrap();
    EXPECT_TRUE(o.status.success());
    // The lengths are asserted first because the checks below index into the buffers.
    ASSERT_EQ(o.stderr.len(), 1048576u);
    ASSERT_EQ(o.stdout.len(), 1048576u);
    EXPECT_EQ(o.stdout[1048575], 'x');
    EXPECT_EQ(o.stderr[0], 0);
  }
}

TEST(Child, OutputDebugShowsTextOrBytes) {
  // The backslash and "n" reach printf as two characters, and printf turns them into the newline.
  Output o = Command("printf").args({"hi \"there\"\\n"}).output().unwrap();
  EXPECT_EQ(
      debug(o),
      R"(Output { status: ExitStatus(unix_wait_status(0)), stdout: "hi \"there\"\n", stderr: "" })");
  Command bad("sh");
  bad.args({"-c", "printf '\\377\\n' >&2; exit 2"});
  // 512 is 2 << 8: the raw wait status holds the exit code in its second byte. Octal 377 is 255,
  // which is not UTF-8, so both bytes print as numbers.
  EXPECT_EQ(
      debug(bad.output().unwrap()),
      R"(Output { status: ExitStatus(unix_wait_status(512)), stdout: "", stderr: [255, 10] })");
  auto failed = bad.output().unwrap();
  EXPECT_EQ(display(std::move(failed).exit_ok().error()),
            "process exited unsuccessfully: exit status: 2");
  EXPECT_EQ(debug(Command("true").spawn().unwrap()),
            "Child { stdin: None, stdout: None, stderr: None, .. }");
}

TEST(Child, PidfdWaitsAndSignalsThroughTheDescriptor) {
  Child plain = Command("true").spawn().unwrap();
  auto none = plain.pidfd();
  ASSERT_TRUE(none.is_err());
  EXPECT_EQ(display(none.error()), "no pidfd was created.");
  EXPECT_EQ(none.error().kind(), io::ErrorKind::Uncategorized);
  (void)plain.wait();
  auto back = std::move(plain).into_pidfd();
  ASSERT_TRUE(back.is_err());  // the child comes back

  Child c = Command("sleep").arg("100").create_pidfd(true).spawn().unwrap();
  auto fd = c.pidfd();
  if (fd.is_err()) GTEST_SKIP() << "this kernel gives no pidfds";
  // Descriptors 0 to 2 are the standard streams.
  EXPECT_GE(fd->as_raw_fd(), 3);
  EXPECT_TRUE(c.try_wait().unwrap().is_none());
  ASSERT_TRUE(c.kill().is_ok());
  EXPECT_EQ(display(c.wait().unwrap()), "signal: 9 (SIGKILL)");
  EXPECT_TRUE(c.kill().is_ok());

  Child d = Command("sleep").arg("100").create_pidfd(true).spawn().unwrap();
  // From here on the PidFd owns the descriptor, and waiting and killing go through it instead of
  // the Child.
  auto pidfd = std::move(d).into_pidfd();
  ASSERT_TRUE(pidfd.is_ok());
  EXPECT_TRUE(pidfd->try_wait().unwrap().is_none());
  ASSERT_TRUE(pidfd->kill().is_ok());
  EXPECT_EQ(display(pidfd->wait().unwrap()), "signal: 9 (SIGKILL)");
  // rfind with position 0 matches only at the start, which tests the prefix without fixing the
  // descriptor's number.
  EXPECT_EQ(debug(*pidfd).rfind("PidFd(OwnedFd { fd: ", 0), 0u);
}

}  // namespace
