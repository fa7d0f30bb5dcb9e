// Directories and whole-file operations on real trees in a temporary directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/io/fd_file.h"
#include "tests/io/test_util.h"
#include "vela/format.h"
#include "vela/std/fs/fs.h"
#include "vela/std/os/unix/fs.h"

namespace {

namespace fs = vela::std::fs;
namespace io = vela::std::io;
using vela::test::io::debug;
using vela::test::io::display;
using vela::test::io::slurp;
using vela::test::io::spit;
using vela::test::io::TempDir;
using vela::test::io::text;

// Uses lstat so that a dangling link counts as present; stat would report it as missing and hide a
// link that was not removed.
bool present(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

TEST(ReadDir, EntriesTypesAndMetadata) {
  TempDir dir;
  std::string d = dir.file("d");
  ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
  {
    auto empty = fs::read_dir(d.c_str());
    ASSERT_TRUE(empty.is_ok());
    // Asked twice on purpose: a finished listing must go on answering None. It also shows that "."
    // and ".." are not handed out, since an empty directory yields nothing at all.
    EXPECT_TRUE(empty->next().is_none());
    EXPECT_TRUE(empty->next().is_none());
  }
  spit(d + "/file", "12345");
  ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
  // The target is the relative text "file", four bytes long; that length is what the metadata
  // check on the link expects below.
  ASSERT_EQ(symlink("file", (d + "/link").c_str()), 0);
  ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);

  std::vector<std::string> seen;
  // Declared outside the block that holds the listing, so an entry moved in here survives the
  // ReadDir it came from.
  std::vector<fs::DirEntry> kept;
  {
    auto rd = fs::read_dir(d.c_str());
    ASSERT_TRUE(rd.is_ok());
    EXPECT_EQ(debug(*rd), "ReadDir(\"" + d + "\")");
    // The loop variable is a mutable reference to the Result, which allows the entry to be moved
    // out into kept at the end of the body.
    for (io::Result<fs::DirEntry>& e : *rd) {
      ASSERT_TRUE(e.is_ok());
      std::string name = text(e->file_name());
      auto t = e->file_type();
      ASSERT_TRUE(t.is_ok());
      // The type is that of the entry itself. A lookup that followed links would turn "link" into
      // "file" and break the sorted comparison below.
      std::string kind = t->is_file()      ? "file"
                         : t->is_dir()     ? "dir"
                         : t->is_symlink() ? "symlink"
                         : t->is_fifo()    ? "fifo"
                                           : "?";
      seen.push_back(name + ":" + kind);
      EXPECT_EQ(text(e->path()), d + "/" + name);
      struct stat st;
      ASSERT_EQ(lstat((d + "/" + name).c_str(), &st), 0);
      // The inode number from the listing must match lstat's, not stat's: for "link" the two
      // differ, because the link has an inode of its own.
      EXPECT_EQ(e->ino(), st.st_ino);
      if (name == "link") {
        // The entry itself, not the file it points to.
        auto m = e->metadata();
        ASSERT_TRUE(m.is_ok());
        EXPECT_TRUE(m->is_symlink());
        EXPECT_EQ(m->len(), 4u);
        // Must stay the last use of the entry in this pass, since the move empties it.
        kept.push_back(std::move(*e));
      }
    }
  }
  // The order in which a directory returns its entries is unspecified, so the names are sorted
  // before they are compared with a fixed list.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"fifo:fifo", "file:file", "link:symlink", "sub:dir"}));
  // An entry outlives its listing, and still answers through the directory's descriptor.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(debug(kept[0]), "DirEntry(\"" + d + "/link\")");
  EXPECT_TRUE(kept[0].metadata()->is_symlink());
  EXPECT_EQ(text(kept[0].file_name_ref()), "link");

  auto missing = fs::read_dir(dir.file("nope").c_str());
  EXPECT_EQ(missing.error().kind(), io::ErrorKind::NotFound);
  auto not_dir = fs::read_dir((d + "/file").c_str());
  EXPECT_EQ(not_dir.error().kind(), io::ErrorKind::NotADirectory);
}

// The descriptor the directory stream of `dir` holds, found through /proc/self/fd.
int stream_fd(const std::string& dir) {
  // Descriptors 0 to 2 are the standard streams, so the search starts at 3. A number that is not
  // open makes readlink fail and is passed over. The link text is not NUL-terminated, hence the
  // string built from n. The kernel reports the resolved path, so dir must not itself run through
  // a symbolic link.
  for (int fd = 3; fd < 1024; ++fd) {
    char link[4096];
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
    if (n > 0 && std::string(link, static_cast<size_t>(n)) == dir) return fd;
  }
  return -1;
}

// The listing is destroyed when the lambda ends, and that is where closedir runs and the panic is
// raised. The panic text is the only result, so it has to prove both properties named in the
// title.
TEST(ReadDir, TheStreamIsCloseOnExecAndACorruptedOneFailsLoudly) {
  TempDir dir;
  std::string d = dir.file("d");
  ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
  std::string msg = vela::test::io::panic_message([&] {
    auto rd = fs::read_dir(d.c_str());
    int fd = stream_fd(d);
    // Leaving early skips the close, so closedir succeeds, no panic is raised and the comparison
    // below fails. This is how a missing close-on-exec flag is reported.
    if (fd < 0 || (fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) return;
    // Closing the descriptor behind the stream's back makes closedir fail with EBADF.
    close(fd);
  });
  EXPECT_EQ(msg, "unexpected error during closedir: " + debug(io::Error::from_raw_os_error(EBADF)));
}

TEST(CreateDirAll, CasesAndTheRaceRule) {
  TempDir dir;
  std::string base = dir.path();
  ASSERT_EQ(mkdir((base + "/a").c_str(), 0755), 0);
  // a exists: b and c are made.
  ASSERT_TRUE(fs::create_dir_all((base + "/a/b/c").c_str()).is_ok());
  EXPECT_TRUE(vela::std::path::Path((base + "/a/b/c").c_str()).is_dir());
  // Already there: success.
  EXPECT_TRUE(fs::create_dir_all((base + "/a/b/c").c_str()).is_ok());
  // A trailing slash must make no difference for a directory that is already there.
  EXPECT_TRUE(fs::create_dir_all((base + "/a/b/c/").c_str()).is_ok());
  // The empty path: nothing to do.
  EXPECT_TRUE(fs::create_dir_all("").is_ok());
  // A regular file on the way: mkdir's error.
  spit(base + "/a/file", "");
  // mkdir says ENOTDIR here rather than ENOENT, so create_dir_all does not climb to the parents.
  // Its directory check fails as well, and the first error comes back as it was.
  auto blocked = fs::create_dir_all((base + "/a/file/x/y").c_str());
  ASSERT_TRUE(blocked.is_err());
  EXPECT_EQ(blocked.error().kind(), io::ErrorKind::NotADirectory);
  // A regular file at the end is not a directory that exists.
  EXPECT_EQ(fs::create_dir_all((base + "/a/file").c_str()).error().kind(),
            io::ErrorKind::AlreadyExists);
  // create_dir is one level only.
  EXPECT_EQ(fs::create_dir((base + "/q/r").c_str()).error().kind(), io::ErrorKind::NotFound);
  // With the umask cleared, mode 0710 reaches the directory unreduced. The umask belongs to the
  // whole process, so it is put back straight after the call.
  mode_t old = umask(0);
  ASSERT_TRUE(fs::DirBuilder().mode(0710).create((base + "/m").c_str()).is_ok());
  umask(old);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(fs::metadata((base + "/m").c_str())->mode() & 07777, 0710u);
  EXPECT_EQ(debug(fs::DirBuilder().recursive(true)), "DirBuilder { mode: 511, recursive: true }");

  // Several threads building overlapping trees at once all succeed.
  std::vector<std::thread> threads;
  // Threads count failures here and the main thread checks the total after joining them, so the
  // count has to be atomic.
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        // The four threads share every directory down to "y", and t % 2 makes threads 0 and 2 race
        // for leaf "0" and threads 1 and 3 for leaf "1". That is 80 calls for 40 different leaves,
        // so many mkdir calls lose to another thread.
        std::string p = base + "/race/" + std::to_string(i) + "/x/y/" + std::to_string(t % 2);
        if (fs::create_dir_all(p.c_str()).is_err()) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(RemoveDirAll, NeverFollowsLinks) {
  TempDir dir;
  std::string base = dir.path();
  // Outside the tree: a directory and a file that links inside the tree point to.
  ASSERT_EQ(mkdir((base + "/outside").c_str(), 0755), 0);
  spit(base + "/outside/keep", "keep");
  spit(base + "/keep-file", "keep");
  // The tree.
  ASSERT_EQ(mkdir((base + "/tree").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((base + "/tree/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((base + "/tree/sub/deeper").c_str(), 0700), 0);
  spit(base + "/tree/sub/deeper/f", "x");
  spit(base + "/tree/top", "y");
  // The link targets are absolute, so they resolve to the outside entries from any depth. A
  // removal that followed "dirlink" would delete "keep", which is checked afterwards.
  ASSERT_EQ(symlink((base + "/outside").c_str(), (base + "/tree/sub/dirlink").c_str()), 0);
  ASSERT_EQ(symlink((base + "/keep-file").c_str(), (base + "/tree/filelink").c_str()), 0);
  ASSERT_EQ(mkfifo((base + "/tree/fifo").c_str(), 0600), 0);
  // The tree mixes nested directories, regular files, a fifo and both kinds of link, so one call
  // has to remove every one of these types.
  ASSERT_TRUE(fs::remove_dir_all((base + "/tree").c_str()).is_ok());
  EXPECT_FALSE(present(base + "/tree"));
  EXPECT_EQ(slurp(base + "/outside/keep"), "keep");
  EXPECT_EQ(slurp(base + "/keep-file"), "keep");

  // A link to a directory given as the path: the link goes, the directory stays.
  ASSERT_EQ(symlink((base + "/outside").c_str(), (base + "/link").c_str()), 0);
  ASSERT_TRUE(fs::remove_dir_all((base + "/link").c_str()).is_ok());
  EXPECT_FALSE(present(base + "/link"));
  EXPECT_EQ(slurp(base + "/outside/keep"), "keep");

  // A regular file: ENOTDIR's error, and the file stays.
  auto file = fs::remove_dir_all((base + "/keep-file").c_str());
  ASSERT_TRUE(file.is_err());
  EXPECT_EQ(file.error().kind(), io::ErrorKind::NotADirectory);
  EXPECT_TRUE(present(base + "/keep-file"));
  EXPECT_EQ(fs::remove_dir_all((base + "/none").c_str()).error().kind(), io::ErrorKind::NotFound);
}

// A thread keeps swapping a directory inside the tree for a symbolic link to a directory
// outside it while remove_dir_all runs; whatever the interleaving, nothing outside is removed.
TEST(RemoveDirAll, RacingADirectorySwappedForALink) {
  TempDir dir;
  std::string base = dir.path();
  ASSERT_EQ(mkdir((base + "/outside").c_str(), 0755), 0);
  // Twenty files to watch: if the removal ever walks through the swapped link, some of them will
  // be missing.
  for (int i = 0; i < 20; ++i) spit(base + "/outside/f" + std::to_string(i), "keep");
  // The outcome depends on thread timing, so the race is repeated 30 times, each time on a fresh
  // tree.
  for (int round = 0; round < 30; ++round) {
    std::string tree = base + "/tree";
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    // Four directories of ten files keep the removal busy long enough for swaps to land in the
    // middle of it.
    for (int d = 0; d < 4; ++d) {
      std::string sub = tree + "/d" + std::to_string(d);
      ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
      for (int i = 0; i < 10; ++i) spit(sub + "/f" + std::to_string(i), "x");
    }
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      // Both names lie in the tree that is being removed, so the directory that was moved aside
      // may be deleted too; the rename above the swap then simply fails.
      std::string victim = tree + "/d1", aside = tree + "/aside";
      while (!stop.load()) {
        // Directory out, link in; then back.
        if (rename(victim.c_str(), aside.c_str()) == 0) {
          symlink((base + "/outside").c_str(), victim.c_str());
          unlink(victim.c_str());
          rename(aside.c_str(), victim.c_str());
        }
        // Adds a link beside the listed directories, so new entries can appear while the tree is
        // being emptied. When the link is still there the call fails, and that result is ignored.
        symlink((base + "/outside").c_str(), (tree + "/d2x").c_str());
      }
    });
    // Errors are allowed (an entry may change type between listing and removal); leaving the
    // tree is not.
    (void)fs::remove_dir_all(tree.c_str());
    // The swapper has to stop before the checks and the cleanup, or it would go on changing the
    // tree under them.
    stop = true;
    swapper.join();
    for (int i = 0; i < 20; ++i)
      ASSERT_EQ(slurp(base + "/outside/f" + std::to_string(i)), "keep") << "round " << round;
    // Clears whatever the race left behind, since the next round's mkdir needs the name to be
    // free. The tree may be gone already, so the result does not matter.
    std::error_code ignored;
    std::filesystem::remove_all(tree, ignored);
  }
}

TEST(NameOperations, LinksRenamesAndRemoval) {
  TempDir dir;
  std::string base = dir.path();
  spit(base + "/a", "A");
  ASSERT_TRUE(fs::rename((base + "/a").c_str(), (base + "/b").c_str()).is_ok());
  EXPECT_EQ(slurp(base + "/b"), "A");
  ASSERT_TRUE(fs::hard_link((base + "/b").c_str(), (base + "/c").c_str()).is_ok());
  // Two names now lead to one inode, so the link count is 2.
  EXPECT_EQ(fs::metadata((base + "/b").c_str())->nlink(), 2u);
  // A symbolic link given to hard_link is linked itself.
  ASSERT_TRUE(vela::std::os::unix::fs::symlink("dangling", (base + "/s").c_str()).is_ok());
  // Following "s" would fail because its target does not exist, so success alone shows that the
  // link was taken as it is. Reading "s2" back confirms that it is a link too.
  ASSERT_TRUE(fs::hard_link((base + "/s").c_str(), (base + "/s2").c_str()).is_ok());
  EXPECT_EQ(text(*fs::read_link((base + "/s2").c_str())), "dangling");
  ASSERT_TRUE(fs::remove_file((base + "/s2").c_str()).is_ok());
  EXPECT_FALSE(present(base + "/s2"));
  ASSERT_TRUE(fs::create_dir((base + "/d").c_str()).is_ok());
  // The two removals do not stand in for each other: remove_dir refuses a regular file and
  // remove_file refuses a directory, each with its own error kind.
  EXPECT_EQ(fs::remove_dir((base + "/b").c_str()).error().kind(), io::ErrorKind::NotADirectory);
  EXPECT_EQ(fs::remove_file((base + "/d").c_str()).error().kind(), io::ErrorKind::IsADirectory);
  ASSERT_TRUE(fs::remove_dir((base + "/d").c_str()).is_ok());
  // A path with a NUL fails before any call.
  auto nul = fs::remove_file(vela::Str("x\0y", 3));
  EXPECT_EQ(display(nul.error()), "file name contained an unexpected NUL byte");
}

TEST(NameOperations, ReadLinkCanonicalizeAndExists) {
  TempDir dir;
  std::string base = dir.path();
  // A target text longer than the first 256-byte buffer (and longer than 384, the heap road).
  for (size_t len : {255u, 256u, 257u, 300u, 1000u}) {
    std::string target(len, 'x');
    // A slash at every 50th index keeps each component to at most 50 characters, well below the
    // usual limit of 255 bytes for a name.
    for (size_t i = 50; i < len; i += 50) target[i] = '/';
    std::string link = base + "/long" + std::to_string(len);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    auto got = fs::read_link(link.c_str());
    ASSERT_TRUE(got.is_ok()) << len;
    EXPECT_EQ(text(*got), target) << len;
  }
  // The path exists but is not a link, which readlink reports as EINVAL.
  EXPECT_EQ(fs::read_link(base.c_str()).error().kind(), io::ErrorKind::InvalidInput);

  ASSERT_EQ(mkdir((base + "/real").c_str(), 0755), 0);
  spit(base + "/real/f", "");
  ASSERT_EQ(symlink("real", (base + "/via").c_str()), 0);
  char resolved[PATH_MAX];
  // The expected text comes from the C library, because the temporary directory may itself lie
  // behind a link.
  ASSERT_NE(realpath((base + "/real/f").c_str(), resolved), nullptr);
  // "via" resolves to "real", so the ".." after it leads back to base, and the whole path ends at
  // base/real/f.
  EXPECT_EQ(text(*fs::canonicalize((base + "/via/../via/./f").c_str())), resolved);
  EXPECT_EQ(fs::canonicalize((base + "/via/none").c_str()).error().kind(), io::ErrorKind::NotFound);

  ASSERT_EQ(symlink("nowhere", (base + "/dangling").c_str()), 0);
  // The first three flags follow links and is_symlink does not. So "via" is a directory and a
  // symlink at once, while "dangling" is a symlink that does not exist.
  struct {
    std::string path;
    bool exists, is_file, is_dir, is_symlink;
  } cases[] = {
      {base + "/real/f", true, true, false, false},
      {base + "/real", true, false, true, false},
      {base + "/via", true, false, true, true},
      {base + "/dangling", false, false, false, true},
      {base + "/missing", false, false, false, false},
      {base + "/real/f/under-a-file", false, false, false, false},
  };
  for (const auto& c : cases) {
    vela::std::path::Path p(c.path.c_str());
    auto e = fs::exists(p);
    if (c.path.find("under-a-file") != std::string::npos) {
      // ENOTDIR is not NotFound: the question cannot be answered.
      EXPECT_EQ(e.error().kind(), io::ErrorKind::NotADirectory);
    } else {
      ASSERT_TRUE(e.is_ok()) << c.path;
      EXPECT_EQ(*e, c.exists) << c.path;
    }
    // Path::exists has no way to return an error, so the path under a regular file is simply false
    // here, while fs::exists reports NotADirectory for it.
    EXPECT_EQ(p.exists(), c.exists) << c.path;
    EXPECT_EQ(p.is_file(), c.is_file) << c.path;
    EXPECT_EQ(p.is_dir(), c.is_dir) << c.path;
    EXPECT_EQ(p.is_symlink(), c.is_symlink) << c.path;
  }
}

TEST(Copy, ContentsPermissionsAndSourceChecks) {
  TempDir dir;
  std::string base = dir.path();
  std::string data = vela::test::io::pattern(300000);
  spit(base + "/src", data);
  // Set with chmod because the mode given at creation would be reduced by the umask.
  chmod((base + "/src").c_str(), 0640);
  // Into a new file, and over an existing one with other bits: the source's bits either way.
  spit(base + "/existing", "old contents that are longer than nothing");
  chmod((base + "/existing").c_str(), 0600);
  // This umask would cut 0640 down to 0600 on a new file. Finding 0640 afterwards proves that the
  // copy sets the bits itself and does not rely on the mode at creation.
  mode_t old = umask(077);
  for (const char* to : {"/new", "/existing"}) {
    auto n = fs::copy((base + "/src").c_str(), (base + to).c_str());
    ASSERT_TRUE(n.is_ok()) << to << ": " << display(n.error());
    EXPECT_EQ(*n, data.size());
    EXPECT_EQ(slurp(base + to), data) << to;
    EXPECT_EQ(fs::metadata((base + to).c_str())->mode() & 07777, 0640u) << to;
  }
  umask(old);
  // From a link to a regular file: the target's contents.
  ASSERT_EQ(symlink("src", (base + "/srclink").c_str()), 0);
  EXPECT_EQ(*fs::copy((base + "/srclink").c_str(), (base + "/fromlink").c_str()), data.size());
  EXPECT_EQ(slurp(base + "/fromlink"), data);
  // An empty file.
  spit(base + "/empty", "");
  // The destination still holds the 300000 bytes from the loop above, so an empty result shows
  // that it was truncated.
  EXPECT_EQ(*fs::copy((base + "/empty").c_str(), (base + "/existing").c_str()), 0u);
  EXPECT_EQ(slurp(base + "/existing"), "");
  // From a directory: refused before the destination is touched.
  ASSERT_EQ(mkdir((base + "/dir").c_str(), 0755), 0);
  auto from_dir = fs::copy((base + "/dir").c_str(), (base + "/never").c_str());
  ASSERT_TRUE(from_dir.is_err());
  EXPECT_EQ(from_dir.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(display(from_dir.error()),
            "the source path is neither a regular file nor a symlink to a regular file");
  // Had the destination been opened before the source was checked, an empty file would be left
  // here.
  EXPECT_FALSE(present(base + "/never"));
  EXPECT_EQ(fs::copy((base + "/none").c_str(), (base + "/x").c_str()).error().kind(),
            io::ErrorKind::NotFound);
}

TEST(Copy, OntoItselfIsRefusedAndTheContentKept) {
  TempDir dir;
  std::string base = dir.path();
  spit(base + "/f", "precious");
  ASSERT_EQ(link((base + "/f").c_str(), (base + "/hard").c_str()), 0);
  ASSERT_EQ(symlink("f", (base + "/soft").c_str()), 0);
  // The same file under its own name, a hard link, a symbolic link and another spelling of the
  // path. Comparing path texts would catch only the first, so the check has to look at the file
  // behind the name.
  for (const char* to : {"/f", "/hard", "/soft", "/./f"}) {
    auto r = fs::copy((base + "/f").c_str(), (base + to).c_str());
    ASSERT_TRUE(r.is_err()) << to;
    EXPECT_EQ(r.error().kind(), io::ErrorKind::InvalidInput) << to;
    EXPECT_EQ(display(r.error()), "the source and destination are the same file") << to;
    // Opening the destination with truncation would already have emptied the source, so the error
    // alone is not enough and the content is checked each time.
    EXPECT_EQ(slurp(base + "/f"), "precious") << to;
  }
  // Neither argument is the name "/f", yet both lead to that file.
  EXPECT_TRUE(fs::copy((base + "/soft").c_str(), (base + "/hard").c_str()).is_err());
  EXPECT_EQ(slurp(base + "/f"), "precious");
}

TEST(WholeFile, ReadReadToStringAndWrite) {
  TempDir dir;
  std::string p = dir.file("f");
  ASSERT_TRUE(fs::write(p.c_str(), vela::Str("first version, long")).is_ok());
  // The second text is shorter than the first. Without truncation the file would read
  // "secondversion, long".
  ASSERT_TRUE(fs::write(p.c_str(), vela::Str("second")).is_ok());
  EXPECT_EQ(slurp(p), "second");
  auto bytes = fs::read(p.c_str());
  ASSERT_TRUE(bytes.is_ok());
  EXPECT_EQ(text(bytes->as_slice()), "second");
  // One allocation, of exactly the file's size.
  EXPECT_EQ(bytes->capacity(), 6u);
  EXPECT_EQ(text(*fs::read_to_string(p.c_str())), "second");

  // The byte 0xFF cannot occur in UTF-8, so the string form has to fail, while fs::read returns
  // the same bytes unchanged.
  spit(p, "ok \xff bad");
  auto bad = fs::read_to_string(p.c_str());
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(display(bad.error()), "stream did not contain valid UTF-8");
  EXPECT_EQ(text(fs::read(p.c_str())->as_slice()), "ok \xff bad");
  // Files that report size 0 are still read whole.
  auto status = fs::read_to_string("/proc/self/status");
  ASSERT_TRUE(status.is_ok());
  // A read that trusted the reported size of 0 would return an empty string, which has no "Name:"
  // in it.
  EXPECT_NE(text(*status).find("Name:"), std::string::npos);
  EXPECT_EQ(fs::read(dir.file("none").c_str()).error().kind(), io::ErrorKind::NotFound);
}

TEST(UnixExtras, OwnersFifoAndChroot) {
  TempDir dir;
  std::string base = dir.path();
  namespace ux = vela::std::os::unix::fs;
  ASSERT_TRUE(ux::mkfifo((base + "/fifo").c_str(), 0600).is_ok());
  EXPECT_TRUE(fs::metadata((base + "/fifo").c_str())->file_type().is_fifo());
  EXPECT_EQ(ux::mkfifo((base + "/fifo").c_str(), 0600).error().kind(),
            io::ErrorKind::AlreadyExists);

  spit(base + "/f", "");
  ASSERT_EQ(symlink("f", (base + "/link").c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat((base + "/f").c_str(), &st), 0);
  // None leaves an id unchanged; our own ids are always allowed.
  EXPECT_TRUE(ux::chown((base + "/f").c_str(), vela::None, vela::None).is_ok());
  EXPECT_TRUE(ux::chown((base + "/f").c_str(), st.st_uid, st.st_gid).is_ok());
  // lchown acts on the link itself; the root branch below shows the difference from its target.
  EXPECT_TRUE(ux::lchown((base + "/link").c_str(), vela::None, st.st_gid).is_ok());
  auto f = fs::File::open((base + "/f").c_str());
  EXPECT_TRUE(ux::fchown(f->as_fd(), st.st_uid, vela::None).is_ok());
  // Giving a file to another user needs privileges, so this part runs for root alone. The link's
  // owner changes to 65534 and the owner of "f" must not.
  if (getuid() == 0) {
    ASSERT_TRUE(ux::lchown((base + "/link").c_str(), 65534u, 65534u).is_ok());
    ASSERT_EQ(lstat((base + "/link").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    ASSERT_EQ(stat((base + "/f").c_str(), &st), 0);
    EXPECT_NE(st.st_uid, 65534u);
  }

  // chroot changes the whole process, so it runs in a child.
  spit(base + "/marker", "inside");
  // The child leaves through _exit, so it runs neither the destructors of this test nor the exit
  // handlers inherited from the parent.
  pid_t pid = fork();
  if (pid == 0) {
    auto r = ux::chroot(base.c_str());
    // Exit codes tell the parent what happened: 1 is a chroot that failed for root, 3 one that
    // failed for an ordinary user, 2 a chroot that worked without "/marker" showing up, and 0
    // success.
    if (r.is_err()) _exit(getuid() == 0 ? 1 : 3);
    _exit(vela::std::path::Path("/marker").is_file() ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // Root must end with 0. Any other user is expected to be refused, so 3 is the passing answer
  // there.
  EXPECT_EQ(WEXITSTATUS(status), getuid() == 0 ? 0 : 3);
}

}  // namespace
