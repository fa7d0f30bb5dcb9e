// Starting children against the C library's own calls.
//
//   spawn_wait/vela                    Command("/bin/true").status()
//   spawn_wait/posix_spawnp            posix_spawnp + waitpid, called directly
//   spawn_wait_1G_parent/vela          the same from a parent holding 1 GB of touched memory
//   spawn_wait_1G_parent/fork_execvp   fork + execvp + waitpid from that parent
//   output_64M/vela                    Command("head -c 64M /dev/zero").output()
//   output_64M/popen                   popen of the same command + fread into a growing buffer
//
// The 1 GB is allocated and touched once, before the first job that needs it, and kept for the
// rest of the run, so every later job also runs in the large parent.
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "vela/std/process/process.h"

extern char** environ;

namespace {

using vela::std::process::Command;

constexpr size_t GB = size_t{1} << 30;
constexpr size_t OUTPUT = size_t{64} << 20;

void touch_large_parent() {
  static char* big = [] {
    char* p = static_cast<char*>(malloc(GB));
    for (size_t i = 0; i < GB; i += 4096) p[i] = static_cast<char>(i);
    return p;
  }();
  benchmark::DoNotOptimize(big);
}

void vela_status(benchmark::State& state) {
  Command c("/bin/true");
  for (auto _ : state) {
    auto s = c.status();
    if (s.is_err() || !s->success()) state.SkipWithError("status failed");
  }
}

void posix_spawnp_wait(benchmark::State& state) {
  char arg0[] = "/bin/true";
  char* argv[] = {arg0, nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawnp(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0)
      state.SkipWithError("posix_spawnp failed");
    int status;
    waitpid(pid, &status, 0);
  }
}

void fork_execvp_wait(benchmark::State& state) {
  char arg0[] = "/bin/true";
  char* argv[] = {arg0, nullptr};
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      execvp("/bin/true", argv);
      _exit(127);
    }
    int status;
    waitpid(pid, &status, 0);
  }
}

void BM_spawn_wait_vela(benchmark::State& state) {
  vela_status(state);
}
void BM_spawn_wait_posix_spawnp(benchmark::State& state) {
  posix_spawnp_wait(state);
}
void BM_spawn_wait_1G_parent_vela(benchmark::State& state) {
  touch_large_parent();
  vela_status(state);
}
void BM_spawn_wait_1G_parent_fork_execvp(benchmark::State& state) {
  touch_large_parent();
  fork_execvp_wait(state);
}

void BM_output_64M_vela(benchmark::State& state) {
  Command c("head");
  c.args({"-c", "67108864", "/dev/zero"});
  for (auto _ : state) {
    auto o = c.output();
    if (o.is_err() || o->stdout.len() != OUTPUT) state.SkipWithError("output failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * OUTPUT));
}

void BM_output_64M_popen(benchmark::State& state) {
  for (auto _ : state) {
    FILE* f = popen("head -c 67108864 /dev/zero", "r");
    // Grown by doubling with realloc, as the library grows its buffer, and never zero-filled.
    size_t cap = 8192, len = 0;
    char* buf = static_cast<char*>(malloc(cap));
    for (;;) {
      if (len == cap) buf = static_cast<char*>(realloc(buf, cap *= 2));
      size_t n = fread(buf + len, 1, cap - len, f);
      if (n == 0) break;
      len += n;
    }
    pclose(f);
    benchmark::DoNotOptimize(buf);
    free(buf);
    if (len != OUTPUT) state.SkipWithError("popen read failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * OUTPUT));
}

}  // namespace

BENCHMARK(BM_spawn_wait_vela)->Name("spawn_wait/vela")->UseRealTime();
BENCHMARK(BM_spawn_wait_posix_spawnp)->Name("spawn_wait/posix_spawnp")->UseRealTime();
BENCHMARK(BM_output_64M_vela)
    ->Name("output_64M/vela")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_output_64M_popen)
    ->Name("output_64M/popen")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_spawn_wait_1G_parent_vela)->Name("spawn_wait_1G_parent/vela")->UseRealTime();
BENCHMARK(BM_spawn_wait_1G_parent_fork_execvp)
    ->Name("spawn_wait_1G_parent/fork_execvp")
    ->UseRealTime();

BENCHMARK_MAIN();
