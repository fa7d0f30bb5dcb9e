// Whole-process behaviour of the stack-overflow guard. argv[1] picks the scenario. A thread
// about to overflow first writes "tid=N" to descriptor 1, so the test can check the report's
// thread number.
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "vela/std/rt/rt.h"
#include "vela/std/sys/pal/unix/stack_overflow.h"
#include "vela/std/thread/builder.h"

namespace {

namespace thread = vela::std::thread;

// A write through a null pointer that the compiler cannot see through.
int* volatile null_pointer = nullptr;
void null_write() {
  *null_pointer = 1;
}

void print_tid() {
  dprintf(1, "tid=%ld\n", static_cast<long>(syscall(SYS_gettid)));
}

// Recursion that cannot become a loop: every frame keeps a live buffer.
unsigned recurse(unsigned depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (depth == ~0u) return frame[0];
  return recurse(depth + 1) + frame[0];
}

void overflow() {
  print_tid();
  dprintf(1, "%u\n", recurse(0));
}

// The alternate signal stack of the calling thread: "none" or its size.
void print_altstack(const char* who) {
  stack_t st;
  sigaltstack(nullptr, &st);
  if (st.ss_flags & SS_DISABLE)
    dprintf(1, "%s: none\n", who);
  else
    dprintf(1, "%s: %zu\n", who, st.ss_size);
}

int run(const char* scenario) {
  if (strcmp(scenario, "main") == 0) {
    overflow();
  } else if (strcmp(scenario, "named") == 0) {
    (void)thread::Builder().name("deep worker").spawn(overflow).unwrap().join();
  } else if (strcmp(scenario, "unnamed") == 0) {
    (void)thread::spawn(overflow).join();
  } else if (strcmp(scenario, "null_write") == 0) {
    null_write();
  } else if (strcmp(scenario, "null_write_in_thread") == 0) {
    (void)thread::spawn(null_write).join();
  } else if (strcmp(scenario, "altstacks") == 0) {
    // Every thread of a guarded program gets an alternate stack of the same size, which the
    // kernel's minimum raises above 8192 where it asks for more.
    const unsigned long kernel_min = getauxval(AT_MINSIGSTKSZ);
    dprintf(1, "expected: %zu\n", kernel_min > 8192 ? static_cast<size_t>(kernel_min) : 8192);
    print_altstack("main");
    thread::spawn([] { print_altstack("spawned"); }).join().unwrap();
  } else {
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* scenario = argc > 1 ? argv[1] : "";
  return vela::std::rt::lang_start([&] { return run(scenario); }, argc, argv);
}
