// ServerProcess: an example server started as a child process for the length of a test.
//
// The child's standard output is a pipe: the constructor reads the lines the server prints
// once it listens (its addresses), waiting at most thirty seconds. Standard error is the
// test's own, so a server's complaints show in the test log. The destructor kills the server
// and reaps it.
#pragma once

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vela::test::net {

class ServerProcess {
 public:
  ServerProcess(const ::std::string& program, const ::std::vector<::std::string>& args,
                size_t ready_lines) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      ::std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const ::std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    ::std::string pending;
    while (pid_ > 0 && lines_.size() < ready_lines) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) break;
      char buf[256];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, static_cast<size_t>(n));
      for (size_t nl; (nl = pending.find('\n')) != ::std::string::npos;) {
        lines_.push_back(pending.substr(0, nl));
        pending.erase(0, nl + 1);
      }
    }
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool started(size_t ready_lines) const { return pid_ > 0 && lines_.size() >= ready_lines; }
  const ::std::vector<::std::string>& lines() const { return lines_; }
  pid_t pid() const { return pid_; }

  // The server's open descriptors, counted in /proc/PID/fd.
  int open_descriptors() const {
    ::std::string dir = "/proc/" + ::std::to_string(pid_) + "/fd";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return -1;
    int n = 0;
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  ::std::vector<::std::string> lines_;
};

}  // namespace vela::test::net
