// A program that installs its own SIGSEGV handler before the runtime entry runs (from a C
// constructor): the guard keeps it. argv[1]: "null_write" faults on purpose.
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "vela/std/rt/rt.h"

namespace {

int* volatile null_pointer = nullptr;

void own_handler(int) {
  const char text[] = "own handler\n";
  (void)write(1, text, sizeof text - 1);
  _exit(3);
}

__attribute__((constructor)) void install_own_handler() {
  struct sigaction action = {};
  action.sa_handler = own_handler;
  sigaction(SIGSEGV, &action, nullptr);
}

// The fault is the point here, so the undefined-behaviour sanitizer must not stop at the store.
__attribute__((no_sanitize("undefined"))) void write_through_null() {
  *null_pointer = 1;
}

int run(const char* scenario) {
  struct sigaction current = {};
  sigaction(SIGSEGV, nullptr, &current);
  dprintf(1, "SIGSEGV handler kept: %s\n", current.sa_handler == own_handler ? "yes" : "no");
  sigaction(SIGBUS, nullptr, &current);
  dprintf(1, "SIGBUS handler installed: %s\n", current.sa_handler != SIG_DFL ? "yes" : "no");
  if (strcmp(scenario, "null_write") == 0) write_through_null();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* scenario = argc > 1 ? argv[1] : "";
  return vela::std::rt::lang_start([&] { return run(scenario); }, argc, argv);
}
