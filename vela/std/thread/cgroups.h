// The CPU quota of the control group the process belongs to, in whole CPUs.
//
// "/proc/self/cgroup" names the process's groups. A cgroup v2 group (the unified hierarchy)
// limits CPU time through "cpu.max" ("{limit} {period}", or "max {period}" for no limit) in
// its directory and every directory above it; a cgroup v1 group with the cpu controller through
// "cpu.cfs_quota_us" and "cpu.cfs_period_us" (-1 for no limit). The quota is the smallest
// limit / period (rounded down) on the way from the group up to the hierarchy's root. The v1
// controller is looked for at "/sys/fs/cgroup/cpu", then "/sys/fs/cgroup/cpu,cpuacct", then
// through "/proc/self/mountinfo".
//
// Missing or unreadable files never fail: they impose nothing. Paths that the kernel escapes
// in these files (spaces, control characters) are taken as they are written there.
#pragma once

#include "vela/core/num/nonzero.h"
#include "vela/core/str/str.h"
#include "vela/std/io/error.h"
#include "vela/types.h"

namespace vela::std::thread::cgroups {

// No quota.
inline constexpr usize UNLIMITED = ~usize{0};

// Where the quota is read from. The defaults are the system's; tests point them at a fixture
// tree.
struct Paths {
  Str proc_self_cgroup = "/proc/self/cgroup";
  Str proc_self_mountinfo = "/proc/self/mountinfo";
  Str sys_fs_cgroup = "/sys/fs/cgroup";
};

// The quota in whole CPUs, UNLIMITED when none applies. It can be 0 (a quota below one CPU).
usize quota(const Paths& paths = Paths());

// available_parallelism with the cgroup files read from `paths`.
[[nodiscard]] io::Result<core::num::NonZero<usize>> available_parallelism_with(const Paths& paths);

}  // namespace vela::std::thread::cgroups
