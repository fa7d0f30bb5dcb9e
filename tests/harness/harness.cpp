/*
 * Launches a child process and collects how it ended and what it wrote. The shorthand launchers
 * fill in a Launch and pass it to the main run, which builds the argument and environment arrays,
 * opens the pipes, forks, serves the pipes in one poll loop until they close or the deadline
 * passes, and then reaps the child into an Outcome. A failed set-up step that is checked in the
 * child ends it with status 126 and a failed execve with 127, so callers see these as ordinary
 * exits.
 */
#include "tests/harness/harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace vela::test {

namespace {

// An end of -1 is absent or already closed, so close_fd can be called on it again. There is no
// destructor: run closes the ends itself.
struct Pipe {
  int r = -1, w = -1;
  void open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) abort();
    r = fds[0];
    w = fds[1];
  }
  static void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Each entry is split at its first equals sign, so A=b=c gives A the value b=c. The map leaves one
// entry per name, with r.env applied last: nullopt removes a name, while an empty string keeps it
// with an empty value.
std::vector<std::string> build_env(const Launch& r) {
  std::map<std::string, std::string> vars;
  if (!r.clear_env) {
    for (char** e = environ; *e; ++e) {
      const char* eq = strchr(*e, '=');
      if (eq) vars[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
  }
  for (const auto& [k, v] : r.env) {
    if (v)
      vars[k] = *v;
    else
      vars.erase(k);
  }
  std::vector<std::string> out;
  for (const auto& [k, v] : vars) out.push_back(k + "=" + v);
  return out;
}

// Places `fd` at `target` in the child (after fork), or applies the chosen set-up.
void setup_fd(int target, Fd how, int pipe_end) {
  switch (how) {
    case Fd::Pipe:
      if (dup2(pipe_end, target) < 0) _exit(126);
      break;
    case Fd::Closed:
      close(target);
      break;
    case Fd::Null: {
      int fd = open("/dev/null", O_RDWR);
      if (fd < 0) _exit(126);
      // If the target was already closed, open may return that very number; closing it then would
      // undo the set-up.
      if (fd != target) {
        dup2(fd, target);
        close(fd);
      }
      break;
    }
    case Fd::Inherit:
      break;
  }
}

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

std::string program_path(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return std::string(VELA_TEST_PROGRAM_DIR) + "/tp_" + name;
}

Outcome run(const std::string& name, std::vector<std::string> args) {
  Launch r;
  r.program = name;
  r.args = std::move(args);
  return run(r);
}

Outcome run_scenario(const std::string& name, const std::string& scenario) {
  Launch r;
  r.program = name;
  r.args = {scenario};
  r.env["VELA_BACKTRACE"] = std::nullopt;
  return run(r);
}

std::string printed(const Outcome& o, const std::string& key) {
  const std::string marker = key + "=";
  const auto at = o.out.find(marker);
  if (at == std::string::npos) return "?";
  const auto start = at + marker.size();
  // When no newline follows, find returns npos and substr cuts the oversized count to the rest of
  // the output.
  return o.out.substr(start, o.out.find('\n', start) - start);
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

Outcome run(const Launch& r) {
  std::string path = program_path(r.program);
  std::vector<std::string> argv_s{path};
  argv_s.insert(argv_s.end(), r.args.begin(), r.args.end());
  // These pointers refer into argv_s, which must stay alive and unchanged until execve. Both
  // arrays are built before the fork, so the child need not allocate.
  std::vector<char*> argv;
  for (auto& s : argv_s) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s = build_env(r);
  std::vector<char*> envp;
  for (auto& s : env_s) envp.push_back(s.data());
  envp.push_back(nullptr);

  Pipe in, out, err;
  if (r.in == Fd::Pipe) in.open();
  if (r.out == Fd::Pipe) out.open();
  if (r.err == Fd::Pipe) err.open();

  pid_t pid = fork();
  if (pid < 0) abort();
  if (pid == 0) {
    // The pipe ends are close-on-exec; dup2 copies lose that flag, so only 0-2 survive.
    // Order matters when a descriptor is closed: set up every target before closing any.
    int ends[3] = {in.r, out.w, err.w};
    // Move pipe ends out of the 0-2 range first so dup2 onto a target cannot clobber one.
    for (int& e : ends)
      if (e >= 0 && e <= 2) e = fcntl(e, F_DUPFD_CLOEXEC, 3);
    Fd how[3] = {r.in, r.out, r.err};
    for (int fd = 0; fd < 3; ++fd)
      if (how[fd] != Fd::Closed) setup_fd(fd, how[fd], ends[fd]);
    for (int fd = 0; fd < 3; ++fd)
      if (how[fd] == Fd::Closed) close(fd);
    // An ignored signal stays ignored across exec, so the default is restored here; before_exec
    // runs later and can still change it.
    signal(SIGPIPE, SIG_DFL);
    if (!r.cwd.empty() && chdir(r.cwd.c_str()) != 0) _exit(126);
    if (r.before_exec) r.before_exec();
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }

  // The parent must drop its copies of the write ends, or reading the outputs would never reach
  // end of file and the loop would run to the deadline.
  Pipe::close_fd(in.r);
  Pipe::close_fd(out.w);
  Pipe::close_fd(err.w);

  Outcome o;
  // Feed standard input and drain both outputs together, so no pipe fills up and stalls.
  size_t fed = 0;
  if (in.w >= 0 && r.stdin_data.empty()) Pipe::close_fd(in.w);
  // POLLOUT promises only some room. A blocking write of a large input could stall here while the
  // child waits for its output to be drained.
  if (in.w >= 0) fcntl(in.w, F_SETFL, O_NONBLOCK);
  double deadline = now() + r.timeout_seconds;
  while (out.r >= 0 || err.r >= 0 || in.w >= 0) {
    pollfd p[3];
    int n = 0;
    int idx_out = -1, idx_err = -1, idx_in = -1;
    if (out.r >= 0) p[idx_out = n++] = {out.r, POLLIN, 0};
    if (err.r >= 0) p[idx_err = n++] = {err.r, POLLIN, 0};
    if (in.w >= 0) p[idx_in = n++] = {in.w, POLLOUT, 0};
    // The cast truncates, so less than one millisecond left counts as expired. The output read so
    // far is kept, and the wait below collects the killed child.
    int left_ms = static_cast<int>((deadline - now()) * 1000);
    if (left_ms <= 0) {
      o.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    int rc = poll(p, n, left_ms);
    if (rc < 0) {
      if (errno == EINTR) continue;
      abort();
    }
    char buf[65536];
    // Reads at most one buffer per round; anything left makes the next poll return at once. End of
    // file sets the descriptor to -1, which takes it out of later rounds.
    auto drain = [&](int idx, int& fd, std::string& sink) {
      if (idx < 0 || !(p[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t k = read(fd, buf, sizeof buf);
      if (k > 0)
        sink.append(buf, static_cast<size_t>(k));
      else if (k == 0 || errno != EINTR)
        Pipe::close_fd(fd);
    };
    drain(idx_out, out.r, o.out);
    drain(idx_err, err.r, o.err);
    if (idx_in >= 0 && (p[idx_in].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t k = write(in.w, r.stdin_data.data() + fed, r.stdin_data.size() - fed);
      if (k > 0) fed += static_cast<size_t>(k);
      if (k < 0 && errno != EINTR && errno != EAGAIN) Pipe::close_fd(in.w);
      // Closing after the last byte gives the child its end of input.
      if (fed == r.stdin_data.size()) Pipe::close_fd(in.w);
    }
  }
  Pipe::close_fd(in.w);
  Pipe::close_fd(out.r);
  Pipe::close_fd(err.r);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    o.exited = true;
    o.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    o.signal = WTERMSIG(status);
  }
  return o;
}

std::string describe(const Outcome& o) {
  std::string s = o.exited
                      ? "exit " + std::to_string(o.code)
                      : "signal " + std::to_string(o.signal) + " (" + strsignal(o.signal) + ")";
  if (o.timed_out) s += " [timed out]";
  s += "\n--- stdout ---\n" + o.out + "\n--- stderr ---\n" + o.err;
  return s;
}

}  // namespace vela::test
