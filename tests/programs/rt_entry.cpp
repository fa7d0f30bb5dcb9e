// Whole-process behaviour of the runtime entry. argv[1] picks the scenario; argv[2] the SIGPIPE
// choice handed to the runtime entry.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "vela/std/process/exit.h"
#include "vela/std/rt/process_state.h"
#include "vela/std/rt/rt.h"
#include "vela/std/sys/args/unix.h"

namespace {

const char* scenario = "";
const char* report_path = nullptr;
std::atomic<bool> second_exiting{false};
std::atomic<bool> first_in_handler{false};

// Describes descriptors 0-2: "null" when on the null device, "closed", or "other"; then
// whether 1 and 2 share 0's open file description (the duplicates of the first open).
void report_fds() {
  FILE* f = fopen(report_path, "we");
  if (!f) return;
  struct stat null_st;
  stat("/dev/null", &null_st);
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat st;
    const char* what = fstat(fd, &st) != 0                                      ? "closed"
                       : (st.st_rdev == null_st.st_rdev && S_ISCHR(st.st_mode)) ? "null"
                                                                                : "other";
    fprintf(f, "%d:%s ", fd, what);
  }
  // Descriptors that share one open file description share its status flags.
  int before = fcntl(1, F_GETFL);
  fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_APPEND);
  fprintf(f, "shared01=%d ", (fcntl(1, F_GETFL) & O_APPEND) != 0 && !(before & O_APPEND));
  fprintf(f, "shared02=%d\n", (fcntl(2, F_GETFL) & O_APPEND) != 0);
  fclose(f);
}

void write_to_closed_pipe() {
  int p[2];
  if (pipe(p) != 0) return;
  close(p[0]);
  ssize_t n = write(p[1], "x", 1);
  dprintf(2, n < 0 ? "write failed: %s\n" : "write succeeded\n", strerror(errno));
}

void* exit_from_thread(void* code) {
  vela::std::process::exit(static_cast<int>(reinterpret_cast<intptr_t>(code)));
}

// Runs inside the first exiting thread: wait until the second thread is inside exit too, so
// the test shows it never gets past the exit guard.
void slow_exit_handler() {
  first_in_handler.store(true);
  while (!second_exiting.load()) usleep(1000);
  usleep(100000);
  dprintf(2, "first exit handler done\n");
}

void reentrant_exit_handler() {
  vela::std::process::exit(5);
}

int entry() {
  if (strcmp(scenario, "fds") == 0) {
    report_fds();
    return 0;
  }
  if (strcmp(scenario, "return") == 0) return atoi(report_path);
  if (strcmp(scenario, "sigpipe") == 0) {
    write_to_closed_pipe();
    return 0;
  }
  if (strcmp(scenario, "exit") == 0) vela::std::process::exit(atoi(report_path));
  if (strcmp(scenario, "exit-code") == 0)
    vela::std::process::ExitCode(static_cast<vela::u8>(atoi(report_path))).exit_process();
  if (strcmp(scenario, "two-threads") == 0) {
    atexit(slow_exit_handler);
    pthread_t t;
    pthread_create(&t, nullptr, exit_from_thread, reinterpret_cast<void*>(7));
    while (!first_in_handler.load()) usleep(1000);  // the thread is inside exit, in its handler
    second_exiting.store(true);
    vela::std::process::exit(9);
  }
  if (strcmp(scenario, "reentrant") == 0) {
    atexit(reentrant_exit_handler);
    vela::std::process::exit(4);
  }
  if (strcmp(scenario, "args") == 0) {
    auto argv = vela::std::sys::args::unix::imp::ARGV.load();
    auto argc = vela::std::sys::args::unix::imp::ARGC.load();
    for (long i = 0; i < argc; ++i) dprintf(1, "[%s]", reinterpret_cast<const char*>(argv[i]));
    dprintf(1, "\n");
    return 0;
  }
  if (strcmp(scenario, "main-id") == 0) {
    dprintf(1, "main=%llu\n", static_cast<unsigned long long>(vela::std::rt::MAIN.load()));
    return 0;
  }
  return 99;
}

}  // namespace

int main(int argc, char** argv) {
  scenario = argc > 1 ? argv[1] : "";
  report_path = argc > 2 ? argv[2] : "";
  vela::u8 sigpipe = argc > 3 ? static_cast<vela::u8>(atoi(argv[3])) : 0;
  return vela::std::rt::lang_start(entry, argc, argv, sigpipe);
}
