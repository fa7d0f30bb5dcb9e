// The CPU count of a process whose affinity mask is restricted first. argv[1]: how many CPUs to
// keep (the lowest ones the process may use); optional argv[2..4]: the cgroup membership file,
// the mountinfo file and the cgroup root to read instead of the system's.
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>

#include "vela/std/thread/cgroups.h"
#include "vela/std/thread/functions.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int keep = atoi(argv[1]);
  cpu_set_t allowed, set;
  sched_getaffinity(0, sizeof allowed, &allowed);
  CPU_ZERO(&set);
  int kept = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && kept < keep; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &set);
      ++kept;
    }
  if (kept != keep || sched_setaffinity(0, sizeof set, &set) != 0) return 3;

  if (argc >= 5) {
    vela::std::thread::cgroups::Paths paths{argv[2], argv[3], argv[4]};
    auto n = vela::std::thread::cgroups::available_parallelism_with(paths);
    printf("%zu\n", n.unwrap().get());
  } else {
    printf("%zu\n", vela::std::thread::available_parallelism().unwrap().get());
  }
  return 0;
}
