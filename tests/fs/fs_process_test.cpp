// File-system behaviour that needs a process of its own (tp_fs): statx refused by a seccomp
// filter, a full file system in a private mount namespace, another user's permissions, and the
// calls a copy makes (counted by the fault shim).
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"
#include "tests/io/fd_file.h"
#include "tests/io/test_util.h"

namespace {

using vela::test::Outcome;
using vela::test::io::spit;
using vela::test::io::TempDir;

// statx made to fail by the kernel itself (a seccomp filter installed by the program). With
// EPERM, as a sandbox answers, the probe fails the same way: the state becomes Unavailable and
// the stat family answers from then on, without a birth time. With ENOSYS, as an old kernel
// answers, the C library's statx emulates the call through fstatat, so statx "works" and only
// the birth time is missing.
TEST(FsProcess, StatxRefusedFallsBackToStat) {
  TempDir dir;
  spit(dir.file("f"), "12345");
  struct {
    const char* err;
    const char* created;
    const char* state;
  } cases[] = {
      {"1", "creation time is not available on this platform currently", "2"},
      {"38", "creation time is not available for the filesystem", "1"},
  };
  for (const auto& c : cases) {
    Outcome o = vela::test::run("fs", {"statx_refused", c.err, dir.file("f")});
    ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
    EXPECT_EQ(o.out, std::string("state before: 0\n"
                                 "raw statx: -1 as filtered\n"
                                 "metadata: 5 bytes, file true\n"
                                 "created: ") +
                         c.created + "\nstate after: " + c.state +
                         "\n"
                         "file metadata: 5 bytes\n"
                         "symlink_metadata: symlink true\n"
                         "entry metadata: symlink true\n"
                         "missing: NotFound\n")
        << "errno " << c.err;
    unlink((dir.file("f") + ".link").c_str());
  }
}

TEST(FsProcess, AFullFileSystemIsStorageFullAndNothingIsClaimedTwice) {
  if (getuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  TempDir dir;
  std::string mnt = dir.file("mnt");
  ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
  Outcome o = vela::test::run("fs", {"full", mnt});
  if (o.exited_with(77)) GTEST_SKIP() << o.out;
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            "write: StorageFull\n"
            "write loop: StorageFull\n"
            "claimed == on disk: true\n"
            "claimed < total: true\n"
            "write_all: StorageFull\n"
            "copy: StorageFull\n");
}

// Tests run as root, for whom every directory is searchable: the unsearchable case runs the
// program as nobody.
TEST(FsProcess, ExistsUnderAnUnsearchableDirectoryIsAnError) {
  if (getuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  std::string locked = dir.file("locked"), open_dir = dir.file("open");
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(open_dir.c_str(), 0755), 0);
  spit(locked + "/f", "");
  spit(open_dir + "/f", "");
  ASSERT_EQ(symlink("nowhere", (open_dir + "/dangling").c_str()), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0744), 0);  // readable, not searchable, by others
  struct {
    std::string path, expected;
  } cases[] = {
      {locked + "/f", "error PermissionDenied (os error 13)\n"},
      {open_dir + "/f", "true\n"},
      {open_dir + "/dangling", "false\n"},
      {open_dir + "/missing", "false\n"},
  };
  for (const auto& c : cases) {
    vela::test::Launch l;
    l.program = "/usr/bin/setpriv";
    l.args = {"--reuid=65534", "--regid=65534", "--clear-groups", vela::test::program_path("fs"),
              "exists",        c.path};
    Outcome o = vela::test::run(l);
    ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
    EXPECT_EQ(o.out, c.expected) << c.path;
  }
}

TEST(FsProcess, CopyOfAnEmptyFileUsesOnlyTheReadWriteLoop) {
#if defined(VELA_SANITIZED)
  GTEST_SKIP() << "the sanitizer runtime must be preloaded first";
#endif
  TempDir dir;
  vela::test::Launch l;
  l.program = "fs";
  l.args = {"copy_calls", dir.path()};
  l.env["LD_PRELOAD"] = std::string(VELA_TEST_PROGRAM_DIR) + "/libvela_fault.so";
  Outcome o = vela::test::run(l);
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  // Empty: one read that sees the end, nothing written. Otherwise copy_file_range moves the
  // bytes and sees the end, and no read or write is needed.
  EXPECT_EQ(o.out,
            "empty: 0 bytes; copy_file_range 0, sendfile 0, read 1, write 0\n"
            "small: 10 bytes; copy_file_range 2, sendfile 0, read 0, write 0\n");
}

}  // namespace
