// parallel: runs the commands read from standard input, at most K at a time, and prints how
// each one ended.
//
//   printf 'make -C a\nmake -C b\nexit 3\n' | build/examples/vela_parallel 2
//   [3] exit status: 3: exit 3
//   [1] exit status: 0: make -C a
//   ...
//
// Each line is one command for /bin/sh. K comes from the first argument (default: the number
// of processors this process may use). Every command runs on its own thread, which collects
// the command's output and sends a report through a channel; the main thread starts a new
// command only after a report comes back while K are running, prints each report as it
// arrives (the status line, then what the command wrote to its standard output, ended with a
// newline, and to its standard error), and ends with status 0 when every command succeeded, 1
// otherwise.
#include "vela/print.h"
#include "vela/process.h"
#include "vela/std/io/stdio.h"
#include "vela/std/rt/rt.h"
#include "vela/str.h"
#include "vela/thread.h"

namespace {

using namespace vela;
namespace io = vela::std::io;
using vela::process::Command;
using vela::process::Stdio;

struct Report {
  usize index;
  String command;
  io::Result<process::Output> output;
};

// The first argument, if any.
const char* k_argument = nullptr;

usize concurrency() {
  if (k_argument != nullptr) {
    auto k = Str(k_argument).parse<usize>();
    if (k.is_ok() && *k > 0) return *k;
    vela::eprintln("parallel: K must be a positive number");
    vela::std::process::exit(2);
  }
  auto n = vela::thread::available_parallelism();
  return n.is_ok() ? n->get() : 1;
}

// Prints one report; true when the command succeeded.
bool print_report(Report& r) {
  if (r.output.is_err()) {
    vela::println("[{}] could not start: {}: {}", r.index, r.output.error(), r.command.as_str());
    return false;
  }
  process::Output& out = *r.output;
  vela::println("[{}] {}: {}", r.index, out.status, r.command.as_str());
  (void)io::stdio::stdout().write_all(out.stdout.as_slice());
  if (!out.stdout.is_empty() && out.stdout[out.stdout.len() - 1] != '\n') vela::println("");
  (void)io::stdio::stderr().write_all(out.stderr.as_slice());
  return out.status.success();
}

int parallel_main() {
  const usize k = concurrency();
  auto [tx, rx] = vela::mpsc::channel<Report>();
  Vec<vela::thread::JoinHandle<Unit>> workers;
  usize running = 0, started = 0;
  bool all_ok = true;

  io::stdio::Stdin in = io::stdio::stdin();
  String line;
  for (;;) {
    line.clear();
    auto n = in.read_line(line);
    if (n.is_err()) {
      vela::eprintln("parallel: reading standard input: {}", n.error());
      return 1;
    }
    if (*n == 0) break;
    Str command = line.as_str().trim_end_matches(U'\n');
    if (command.is_empty()) continue;
    if (running == k) {
      Report r = rx.recv().unwrap();
      all_ok &= print_report(r);
      --running;
    }
    ++started;
    ++running;
    workers.push(vela::thread::spawn(
        [tx = tx.clone(), index = started, command = String::from(command)]() mutable {
          Command c("/bin/sh");
          c.arg("-c").arg(command.as_str()).stdin(Stdio::null());
          auto output = c.output();
          (void)tx.send(Report{index, ::std::move(command), ::std::move(output)});
        }));
  }
  for (; running > 0; --running) {
    Report r = rx.recv().unwrap();
    all_ok &= print_report(r);
  }
  for (auto& w : workers) (void)::std::move(w).join();
  return all_ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) k_argument = argv[1];
  return vela::std::rt::lang_start(parallel_main, argc, argv);
}
