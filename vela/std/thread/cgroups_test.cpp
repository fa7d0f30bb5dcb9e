// The cgroup CPU quota on fixture trees (v2 and v1, nested groups, a v1 hierarchy found only
// through mountinfo), and the CPU count of processes with a restricted affinity mask.
#include "vela/std/thread/cgroups.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

namespace cg = vela::std::thread::cgroups;

// A temporary directory standing in for /proc/self and /sys/fs/cgroup.
class Fixture {
 public:
  Fixture() {
    char tmpl[] = "/tmp/vela-cgroups-XXXXXX";
    dir_ = mkdtemp(tmpl);
    root_ = dir_ + "/sys/fs/cgroup";
  }
  ~Fixture() { (void)system(("rm -rf '" + dir_ + "'").c_str()); }

  // Writes `content` at `path` below the fixture directory, making its directories.
  void write(const std::string& path, const std::string& content) {
    const std::string full = dir_ + "/" + path;
    for (size_t at = full.find('/', 1); at != std::string::npos; at = full.find('/', at + 1))
      mkdir(full.substr(0, at).c_str(), 0755);
    std::ofstream(full) << content;
  }
  void mkdirs(const std::string& path) { write(path + "/.keep", ""); }

  const std::string& dir() const { return dir_; }
  std::string cgroup_file() const { return dir_ + "/proc/self/cgroup"; }
  std::string mountinfo_file() const { return dir_ + "/proc/self/mountinfo"; }
  const std::string& root() const { return root_; }

  vela::usize quota() const {
    const std::string c = cgroup_file(), m = mountinfo_file();
    return cg::quota(
        cg::Paths{vela::Str(c.c_str()), vela::Str(m.c_str()), vela::Str(root_.c_str())});
  }

 private:
  std::string dir_, root_;
};

// A v2 group "app" whose cpu.max holds `cpu_max`.
void v2_group(Fixture& f, const std::string& cpu_max) {
  f.write("proc/self/cgroup", "0::/app\n");
  f.write("sys/fs/cgroup/app/cgroup.controllers", "cpu memory\n");
  f.write("sys/fs/cgroup/app/cpu.max", cpu_max);
}

TEST(CgroupQuota, V2Limits) {
  const std::pair<const char*, vela::usize> cases[] = {
      {"150000 100000\n", 1},  // 1.5 CPUs, rounded down
      {"400000 100000\n", 4},        {"max 100000\n", cg::UNLIMITED},
      {"50000 100000\n", 0},          // below one CPU (the count raises it to 1)
      {"100000 0\n", cg::UNLIMITED},  // a zero period imposes nothing
      {"garbage\n", cg::UNLIMITED},
  };
  for (auto [cpu_max, expected] : cases) {
    Fixture f;
    v2_group(f, cpu_max);
    EXPECT_EQ(f.quota(), expected) << cpu_max;
  }
}

TEST(CgroupQuota, V2NestedGroupsTakeTheSmallestOnTheWayUp) {
  Fixture f;
  f.write("proc/self/cgroup", "0::/outer/inner\n");
  f.write("sys/fs/cgroup/outer/inner/cgroup.controllers", "cpu\n");
  f.write("sys/fs/cgroup/outer/inner/cpu.max", "max 100000\n");
  f.write("sys/fs/cgroup/outer/cpu.max", "300000 100000\n");
  f.write("sys/fs/cgroup/cpu.max", "500000 100000\n");
  EXPECT_EQ(f.quota(), 3u);
  f.write("sys/fs/cgroup/cpu.max", "200000 100000\n");  // the hierarchy's root counts too
  EXPECT_EQ(f.quota(), 2u);
}

TEST(CgroupQuota, V2WithoutAMountAtTheStandardPlaceImposesNothing) {
  Fixture f;
  f.write("proc/self/cgroup", "0::/app\n");
  f.write("sys/fs/cgroup/app/cpu.max", "100000 100000\n");  // but no cgroup.controllers
  EXPECT_EQ(f.quota(), cg::UNLIMITED);
}

TEST(CgroupQuota, V1AtTheStandardPlacesNested) {
  for (const char* controller : {"cpu", "cpu,cpuacct"}) {
    Fixture f;
    f.write("proc/self/cgroup", "4:memory:/x\n3:cpu,cpuacct:/outer/inner\n0::/\n");
    const std::string base = std::string("sys/fs/cgroup/") + controller;
    f.write(base + "/outer/inner/cpu.cfs_quota_us", "-1\n");
    f.write(base + "/outer/inner/cpu.cfs_period_us", "100000\n");
    f.write(base + "/outer/cpu.cfs_quota_us", "250000\n");
    f.write(base + "/outer/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(f.quota(), 2u) << controller;
  }
}

TEST(CgroupQuota, V1FoundOnlyThroughMountinfo) {
  Fixture f;
  f.write("proc/self/cgroup", "3:cpuacct,cpu:/grp/sub\n");
  const std::string mount = f.dir() + "/elsewhere/cpu";
  f.write("proc/self/mountinfo",
          // Not the cpu controller (the entry must be exactly "cpu").
          "30 20 0:30 / " + f.dir() +
              "/wrong rw,relatime - cgroup cgroup rw,cpuacct\n"
              // A bind mount of an unrelated part of the hierarchy.
              "31 20 0:31 /other " +
              f.dir() +
              "/other rw,relatime - cgroup cgroup rw,cpu\n"
              // The one that holds the group, with optional fields before the separator.
              "32 20 0:31 /grp " +
              mount + " rw,relatime shared:5 - cgroup cgroup rw,cpu,cpuacct\n");
  f.write("wrong/sub/cpu.cfs_quota_us", "100000\n");
  f.write("wrong/sub/cpu.cfs_period_us", "100000\n");
  f.write("elsewhere/cpu/sub/cpu.cfs_quota_us", "300000\n");
  f.write("elsewhere/cpu/sub/cpu.cfs_period_us", "100000\n");
  f.write("elsewhere/cpu/cpu.cfs_quota_us", "700000\n");
  f.write("elsewhere/cpu/cpu.cfs_period_us", "100000\n");
  EXPECT_EQ(f.quota(), 3u);
}

TEST(CgroupQuota, AnExplicitCpuControllerWinsOverTheUnifiedHierarchy) {
  for (const char* membership : {"0::/v2\n1:cpu:/v1\n", "1:cpu:/v1\n0::/v2\n"}) {
    Fixture f;
    f.write("proc/self/cgroup", membership);
    f.write("sys/fs/cgroup/v2/cgroup.controllers", "cpu\n");
    f.write("sys/fs/cgroup/v2/cpu.max", "100000 100000\n");
    f.write("sys/fs/cgroup/cpu/v1/cpu.cfs_quota_us", "500000\n");
    f.write("sys/fs/cgroup/cpu/v1/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(f.quota(), 5u) << membership;
  }
}

TEST(CgroupQuota, MissingFilesImposeNothing) {
  Fixture f;
  EXPECT_EQ(f.quota(), cg::UNLIMITED);  // no membership file at all
  f.write("proc/self/cgroup", "1:cpu:/gone\n");
  EXPECT_EQ(f.quota(), cg::UNLIMITED);  // a v1 group found nowhere
}

// The affinity mask is restricted in a child process (the test's own must stay whole).
std::string count_in_child(std::vector<std::string> args) {
  vela::test::Launch launch;
  launch.program = "cpu_count";
  launch.args = std::move(args);
  auto o = vela::test::run(launch);
  EXPECT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  return o.out;
}

int cpus_allowed() {
  cpu_set_t set;
  sched_getaffinity(0, sizeof set, &set);
  return CPU_COUNT(&set);
}

TEST(AvailableParallelism, AffinityMaskRestrictedToTwoCpus) {
  if (cpus_allowed() < 2) GTEST_SKIP() << "needs two CPUs";
  Fixture f;  // no quota anywhere
  EXPECT_EQ(count_in_child({"2", f.cgroup_file(), f.mountinfo_file(), f.root()}), "2\n");
}

TEST(AvailableParallelism, QuotaCapsTheAffinityCount) {
  if (cpus_allowed() < 8) GTEST_SKIP() << "needs eight CPUs";
  for (auto [cpu_max, expected] :
       {std::pair{"150000 100000\n", "1\n"}, std::pair{"50000 100000\n", "1\n"},
        std::pair{"max 100000\n", "8\n"}, std::pair{"2000000 100000\n", "8\n"}}) {
    Fixture f;
    v2_group(f, cpu_max);
    EXPECT_EQ(count_in_child({"8", f.cgroup_file(), f.mountinfo_file(), f.root()}), expected)
        << cpu_max;
  }
}

}  // namespace
