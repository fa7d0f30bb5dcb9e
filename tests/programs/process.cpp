// Whole-process behaviour of spawning: which path a command takes (counted by the preloaded
// fault shim), faults injected into the spawn calls, descriptors a child sees, the standard
// streams swapped, signals arriving all the time, spawning from many threads while the
// environment changes, exec in place, the supplementary-group rule for an unprivileged
// caller, and the signal state a child starts with. argv[1] picks the scenario; the program
// also serves as the child of several scenarios (listfds, ids, sigstate).
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/fault/shim_control.h"
#include "vela/format.h"
#include "vela/print.h"
#include "vela/std/env/vars.h"
#include "vela/std/io/pipe.h"
#include "vela/std/io/stdio.h"
#include "vela/std/process/process.h"
#include "vela/std/rt/rt.h"
#include "vela/thread.h"

namespace {

namespace io = vela::std::io;
using vela::Str;
using vela::std::process::Command;
using vela::std::process::ExitStatus;
using vela::std::process::Output;
using vela::std::process::Stdio;

std::string self;  // this program's path, for the scenarios that start it again

std::string text(vela::Slice<vela::u8> b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.len());
}
std::string show(const io::Error& e) {
  vela::String s = vela::format("{:?} {}", e.kind(), e.raw_os_error().unwrap_or(-1));
  return std::string(s.data(), s.len());
}
Str S(const std::string& s) {
  return Str(s.data(), s.size());
}
std::string status_text(const ExitStatus& s) {
  vela::String t = vela::format("{}", s);
  return std::string(t.data(), t.len());
}
void say(const std::string& line) {
  vela::println("{}", S(line));
}

// ---- children ----

int listfds() {
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return 2;
  std::vector<int> fds;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = atoi(e->d_name);
    if (fd != dirfd(d)) fds.push_back(fd);
  }
  closedir(d);
  std::sort(fds.begin(), fds.end());
  std::string line;
  for (int fd : fds) line += (line.empty() ? "" : " ") + std::to_string(fd);
  say(line);
  return 0;
}

int ids() {
  vela::println("uid={} gid={} groups={}", getuid(), getgid(), getgroups(0, nullptr));
  return 0;
}

// The signal masks this process started with, from the kernel's own report.
int sigstate() {
  // Printed without the library's streams: this runs before the runtime entry.
  std::ifstream status("/proc/self/status");
  std::string line, blocked, ignored;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) == 0) blocked = line.substr(8);
    if (line.rfind("SigIgn:", 0) == 0) ignored = line.substr(8);
  }
  unsigned long long ign = std::stoull(ignored, nullptr, 16);
  std::string line_out = std::string("pipe ") +
                         ((ign & (1ull << (SIGPIPE - 1))) ? "ignored" : "default") + ", blocked " +
                         blocked + "\n";
  (void)!write(1, line_out.data(), line_out.size());
  return 0;
}

// ---- the fault shim ----

using vela::test::fault::bind_shim;
using vela::test::fault::fault_calls;
using vela::test::fault::fault_clear;

// Replaces whatever plan was set before.
void plan(const char* plan_text) {
  fault_clear();
  vela::test::fault::plan(plan_text);
}

// Which call started the child: counted by the shim around one status().
void which_path(const char* name, Command& c) {
  plan("fork=pass*;posix_spawnp=pass*");
  auto s = c.status();
  unsigned long forks = fault_calls("fork"), spawns = fault_calls("posix_spawnp");
  std::string how = forks == 1 && spawns == 0 ? "fork"
                    : forks == 0 && spawns == 1
                        ? "spawn"
                        : "forks " + std::to_string(forks) + " spawns " + std::to_string(spawns);
  say(std::string(name) + ": " + how + (s.is_ok() && s->success() ? "" : " (failed)"));
}

int paths() {
  if (!bind_shim()) return 2;
  vela::u32 gid = getgid();
  struct Case {
    const char* name;
    void (*build)(Command&);
  };
  static vela::u32 group;
  group = gid;
  const Case cases[] = {
      {"bare name", [](Command&) {}},
      {"PATH set", [](Command& c) { c.env("PATH", "/usr/bin:/bin"); }},
      {"Path set", [](Command& c) { c.env("Path", "/nowhere"); }},
      {"PATH removed", [](Command& c) { c.env_remove("PATH"); }},
      {"cleared", [](Command& c) { c.env_clear(); }},
      {"working directory", [](Command& c) { c.current_dir("/"); }},
      {"process group", [](Command& c) { c.process_group(0); }},
      {"session", [](Command& c) { c.setsid(true); }},
      {"uid", [](Command& c) { c.uid(getuid()); }},
      {"gid", [](Command& c) { c.gid(getgid()); }},
      {"groups", [](Command& c) { c.groups(vela::Slice<vela::u32>(&group, 1)); }},
      {"pre_exec",
       [](Command& c) { c.pre_exec([] { return io::Result<vela::Unit>(vela::Ok()); }); }},
      {"pidfd", [](Command& c) { c.create_pidfd(true); }},
  };
  for (const Case& k : cases) {
    Command c("true");
    k.build(c);
    which_path(k.name, c);
  }
  // A program named with a '/' is not looked up, so a changed PATH does not matter.
  Command slash("/bin/true");
  slash.env("PATH", "/nowhere");
  which_path("PATH set, program with a slash", slash);
  // The spawn interface reports a failed exec only from C library 2.24 on; a version that
  // cannot be read counts as too old.
  for (const char* version : {"2.23", "2.24", "3", "x.y"}) {
    setenv("VELA_FAULT_LIBC_VERSION", version, 1);
    Command c("true");
    which_path((std::string("C library ") + version).c_str(), c);
  }
  unsetenv("VELA_FAULT_LIBC_VERSION");
  fault_clear();
  return 0;
}

int faults() {
  if (!bind_shim()) return 2;
  plan("fork=eagain");
  auto r = Command("true").uid(getuid()).status();
  say("fork eagain: " + (r.is_err() ? show(r.error()) : std::string("started")));
  // The environment lock taken around fork was released on the way out.
  vela::std::env::set_var("VELA_AFTER_FORK", "1");
  say("set_var after: ok");

  plan("execvp=errno:7");
  r = Command("true").uid(getuid()).status();
  say("execvp E2BIG: " + (r.is_err() ? show(r.error()) : std::string("started")));

  plan("posix_spawnp=enomem");
  r = Command("true").status();
  say("posix_spawnp ENOMEM: " + (r.is_err() ? show(r.error()) : std::string("started")));

  plan("recv=eintr*3;waitpid=eintr*3");
  r = Command("sh").args({"-c", "exit 4"}).uid(getuid()).status();
  say("recv and waitpid interrupted: " + (r.is_ok() ? status_text(*r) : show(r.error())));

  plan("poll=cycle:eintr,pass");
  auto o = Command("sh").args({"-c", "echo out; echo err >&2"}).output();
  say("poll interrupted: " +
      (o.is_ok() ? text(o->stdout) + "|" + text(o->stderr) : show(o.error())));
  fault_clear();
  return 0;
}

// A report from the child cut short is a broken invariant: the child is reaped, then spawn
// panics.
int short_report() {
  if (!bind_shim()) return 2;
  plan("recv=short:4");
  (void)Command("/nonexistent/vela-program").uid(getuid()).spawn();
  return 0;
}

// ---- descriptors ----

std::string child_fds(Command& c) {
  c.stdout(Stdio::piped());
  auto o = c.output();
  if (o.is_err()) return "error " + show(o.error());
  std::string s = text(o->stdout);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

int fds() {
  // Start from a clean table: only what the library opens from here on counts.
  syscall(SYS_close_range, 3, ~0u, 0);
  auto p1 = io::pipe().unwrap();
  auto p2 = io::pipe().unwrap();
  auto dup = p1.writer.try_clone().unwrap();
  auto sleeper = Command("sleep").arg("100").create_pidfd(true).stdin(Stdio::piped()).spawn();
  if (sleeper.is_err()) return 2;
  // Other threads keep making and closing descriptors while children start.
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop.load()) {
      auto p = io::pipe();
      (void)p;
    }
  });
  const std::string me = self;
  for (int round = 0; round < 3; ++round) {
    Command spawned(S(me));
    spawned.arg("listfds");
    say("spawn path: " + child_fds(spawned));
    Command forked(S(me));
    forked.arg("listfds").uid(getuid());
    say("fork path: " + child_fds(forked));
    Command with_pidfd(S(me));
    with_pidfd.arg("listfds").create_pidfd(true);
    say("pidfd: " + child_fds(with_pidfd));
  }
  // A pipe end above 2 given as stdin is wired to 0, not passed on under its own number.
  Command given(S(me));
  given.arg("listfds").stdin(Stdio(std::move(p2.reader)));
  say("pipe as stdin: " + child_fds(given));
  // A descriptor the caller places in the child on purpose is there.
  int keep = p2.writer.as_raw_fd();
  Command asked(S(me));
  asked.arg("listfds").pre_exec([keep] {
    if (dup2(keep, 7) < 0) return io::Result<vela::Unit>(vela::Err(io::Error::last_os_error()));
    return io::Result<vela::Unit>(vela::Ok());
  });
  say("asked for 7: " + child_fds(asked));
  stop.store(true);
  churn.join();
  (void)sleeper->kill();
  (void)sleeper->wait();
  return 0;
}

// ---- the pidfd probe ----

// A full descriptor table says nothing about pidfd support: the spawn fails with EMFILE, and
// the next request probes again and gets its pidfd.
int emfile() {
  rlimit lim{64, 64};
  if (setrlimit(RLIMIT_NOFILE, &lim) != 0) return 2;
  std::vector<int> held;
  for (int fd; (fd = dup(0)) >= 0;) held.push_back(fd);
  auto full = Command("true").create_pidfd(true).spawn();
  say("full table: " + (full.is_err() ? show(full.error()) : std::string("started")));
  for (int fd : held) close(fd);
  auto later = Command("true").create_pidfd(true).spawn();
  if (later.is_err()) {
    say("afterwards: " + show(later.error()));
    return 0;
  }
  bool kernel_has_pidfds = syscall(SYS_pidfd_open, getpid(), 0) >= 0;
  say(std::string("afterwards: ") +
      (later->pidfd().is_ok() == kernel_has_pidfds ? "as the kernel allows" : "wrong"));
  (void)later->wait();
  return 0;
}

// ---- streams ----

int swap() {
  for (int fork_path = 0; fork_path < 2; ++fork_path) {
    Command c("sh");
    c.args({"-c", "echo out; echo err >&2"})
        .stdout(Stdio(io::stdio::stderr()))
        .stderr(Stdio(io::stdio::stdout()));
    if (fork_path) c.uid(getuid());
    auto s = c.status();
    if (s.is_err() || !s->success()) return 2;
  }
  return 0;
}

// ---- signals ----

std::atomic<long> handled{0};

int signals() {
  struct sigaction sa {};
  sa.sa_handler = [](int) { handled.fetch_add(1, std::memory_order_relaxed); };
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: every blocking call in the way sees EINTR
  sigaction(SIGUSR1, &sa, nullptr);
  sigaction(SIGCHLD, &sa, nullptr);
  std::atomic<bool> stop{false};
  const pid_t me = getpid();
  std::thread sender([&] {
    // Blocked here, so the signals land on the spawning thread.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    while (!stop.load(std::memory_order_relaxed)) {
      kill(me, SIGUSR1);
      kill(me, SIGCHLD);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  int rounds = 0, bad = 0;
  for (int i = 0; i < 60; ++i) {
    bool fork_path = i % 2 == 1;
    std::string n = std::to_string(i);
    Command c("sh");
    c.args({"-c", vela::Str("echo out-$1; echo err-$1 >&2; head -c 200000 /dev/zero"), "sh", S(n)});
    if (fork_path) c.env("PATH", "/usr/bin:/bin");
    auto o = c.output();
    if (o.is_err() || !o->status.success() ||
        text(o->stdout) != "out-" + n + "\n" + std::string(200000, '\0') ||
        text(o->stderr) != "err-" + n + "\n") {
      ++bad;
      say("round " + n + " wrong" + (o.is_err() ? ": " + show(o.error()) : ""));
    }
    Command e("sh");
    e.args({"-c", "exit 3"});
    if (fork_path) e.uid(getuid());
    auto s = e.status();
    if (s.is_err() || s->code().unwrap_or(-1) != 3) ++bad;
    Command missing("vela-no-such-program");
    if (fork_path) missing.env("PATH", "/usr/bin:/bin");
    auto m = missing.spawn();
    if (m.is_ok() || m.error().raw_os_error().unwrap_or(0) != ENOENT) ++bad;
    ++rounds;
  }
  stop.store(true);
  sender.join();
  say("signals: " + std::to_string(rounds) + " rounds, " + std::to_string(bad) + " wrong, " +
      (handled.load() > 0 ? "signals handled" : "no signal handled"));
  if (getenv("VELA_SIGNALS_VERBOSE")) fprintf(stderr, "handled %ld\n", handled.load());
  return 0;
}

// ---- many threads ----

int storm() {
  std::atomic<int> ok{0}, failed{0};
  std::atomic<bool> stop{false};
  // The library's own threads: spawning also runs the spawn hooks and thread-locals.
  vela::Vec<vela::thread::JoinHandle<vela::Unit>> writers;
  for (int w = 0; w < 4; ++w) {
    writers.push(vela::thread::spawn([&, w] {
      std::string key = "VELA_STORM_" + std::to_string(w);
      for (long i = 0; !stop.load(); ++i) {
        std::string v = std::to_string(i);
        vela::std::env::set_var(S(key), S(v));
        if (i % 3 == 0) vela::std::env::remove_var(S(key));
      }
    }));
  }
  vela::Vec<vela::thread::JoinHandle<vela::Unit>> spawners;
  for (int t = 0; t < 16; ++t) {
    spawners.push(vela::thread::spawn([&, t] {
      for (int i = 0; i < 20; ++i) {
        Command c("true");
        if (t % 2 == 1) c.env("PATH", "/usr/bin:/bin");  // the fork path copies the environment
        auto s = c.status();
        (s.is_ok() && s->success() ? ok : failed).fetch_add(1);
      }
    }));
  }
  for (auto& t : spawners) (void)std::move(t).join();
  stop.store(true);
  for (auto& t : writers) (void)std::move(t).join();
  say("storm: " + std::to_string(ok.load()) + " ok, " + std::to_string(failed.load()) + " failed");
  return 0;
}

// ---- exec in place ----

int exec_in_place() {
  io::Error missing = Command("/nonexistent/vela-program").exec();
  say("exec missing: " + show(missing));
  io::Error nul = Command("sh")
                      .arg(vela::std::ffi::OsStr::from_encoded_bytes_unchecked(
                          vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>("a\0"), 2)))
                      .exec();
  say("exec nul: " + show(nul));
  Command c("sh");
  c.args({"-c", "echo \"$VELA_EXEC_VAR from $0\""})
      .arg0("replaced-sh")
      .env("VELA_EXEC_VAR", "replaced");
  io::Error e = c.exec();
  say("exec returned: " + show(e));
  return 1;
}

// ---- an unprivileged caller ----

int setgroups_rule() {
  Command c(S(self));
  c.arg("ids").uid(getuid());
  auto o = c.output();
  say("own uid: " +
      (o.is_ok() ? status_text(o->status) + ", " + text(o->stdout) : show(o.error()) + "\n"));
  vela::u32 g = getgid();
  Command explicit_groups(S(self));
  explicit_groups.arg("ids").groups(vela::Slice<vela::u32>(&g, 1)).uid(getuid());
  auto e = explicit_groups.output();
  say("explicit groups: " + (e.is_ok() ? std::string("started") : show(e.error())));
  return 0;
}

// ---- the signal state of a child ----

int sigreset() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  for (int fork_path = 0; fork_path < 2; ++fork_path) {
    Command c(S(self));
    c.arg("sigstate");
    if (fork_path) c.uid(getuid());
    auto o = c.output();
    say(std::string(fork_path ? "fork: " : "spawn: ") +
        (o.is_ok() ? text(o->stdout) : show(o.error()) + "\n").substr(0, 200));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  self = argv[0];
  std::string scenario = argc > 1 ? argv[1] : "";
  // The signal state as the child got it, before the runtime entry sets SIGPIPE.
  if (scenario == "sigstate") return sigstate();
  auto entry = [scenario]() -> int {
    if (scenario == "listfds") return listfds();
    if (scenario == "ids") return ids();
    if (scenario == "paths") return paths();
    if (scenario == "faults") return faults();
    if (scenario == "fds") return fds();
    if (scenario == "swap") return swap();
    if (scenario == "signals") return signals();
    if (scenario == "storm") return storm();
    if (scenario == "exec") return exec_in_place();
    if (scenario == "setgroups") return setgroups_rule();
    if (scenario == "sigreset") return sigreset();
    if (scenario == "emfile") return emfile();
    if (scenario == "short_report") return short_report();
    return 64;
  };
  return vela::std::rt::lang_start(entry, argc, argv);
}
