// The process-level test harness: runs a program with chosen arguments, environment, standard
// input and standard descriptors, and returns how it ended and every byte it wrote.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vela::test {

// What to do with one of the child's descriptors 0, 1 and 2.
enum class Fd {
  Pipe,     // 0: fed from Launch::stdin_data; 1 and 2: captured
  Closed,   // closed before exec
  Null,     // opened on /dev/null
  Inherit,  // the harness's own descriptor
};

struct Launch {
  ::std::string program;  // a name in tests/programs (tp_NAME), or an absolute path
  ::std::vector<::std::string> args;
  // The environment: the harness's own, with these set (or removed when the value is nullopt).
  ::std::map<::std::string, ::std::optional<::std::string>> env;
  bool clear_env = false;  // start from an empty environment instead
  ::std::string stdin_data;
  Fd in = Fd::Pipe, out = Fd::Pipe, err = Fd::Pipe;
  // Extra actions in the child before exec: a shell-free hook for unusual set-ups (signal
  // dispositions, resource limits). Runs after fork, so only async-signal-safe calls.
  void (*before_exec)() = nullptr;
  ::std::string cwd;  // the child's working directory; empty: the harness's own
  int timeout_seconds = 60;
};

struct Outcome {
  bool exited = false;  // false: killed by a signal
  int code = -1;        // exit status when exited
  int signal = 0;       // terminating signal otherwise
  bool timed_out = false;
  ::std::string out;  // bytes written to descriptor 1
  ::std::string err;  // bytes written to descriptor 2

  bool exited_with(int c) const { return exited && code == c; }
  bool killed_by(int s) const { return !exited && signal == s; }
};

// Path of tp_NAME.
::std::string program_path(const ::std::string& name);
Outcome run(const Launch& run);
// Shorthand: run tp_NAME with these arguments and the default set-up.
Outcome run(const ::std::string& name, ::std::vector<::std::string> args = {});
// A readable one-line description of an outcome for assertion messages.
::std::string describe(const Outcome& o);

// Runs tp_NAME with one argument, the scenario, and VELA_BACKTRACE unset, so panic reports have
// their plain form.
Outcome run_scenario(const ::std::string& name, const ::std::string& scenario);
// The value a program wrote to descriptor 1 as "KEY=VALUE" on a line of its own ("?" if none):
// a thread number that a report names, for instance.
::std::string printed(const Outcome& o, const ::std::string& key);
// Whether `text` ends with `tail`.
bool ends_with(const ::std::string& text, const ::std::string& tail);

}  // namespace vela::test
