// Files: the open-option rules, the calls on an open file, locks, metadata and the Debug forms.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/io/fd_file.h"
#include "tests/io/test_util.h"
#include "vela/format.h"
#include "vela/std/fs/fs.h"
#include "vela/std/io/copy.h"
#include "vela/std/io/write_fmt.h"

namespace {

namespace fs = vela::std::fs;
namespace io = vela::std::io;
using vela::test::io::debug;
using vela::test::io::display;
using vela::test::io::slurp;
using vela::test::io::spit;
using vela::test::io::TempDir;

// Borrows the string's bytes without copying them. A temporary made from a literal lives to the
// end of the full expression, so the result may be passed straight to a call but not kept in a
// variable.
vela::Slice<vela::u8> bytes(const std::string& s) {
  return vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(s.data()), s.size());
}

// The last case has a counterpart in the next test: append with truncate is refused together with
// create, but accepted with create_new, where the file is new and has no content to cut.
TEST(OpenOptions, RejectedCombinationsFailBeforeAnyCall) {
  TempDir dir;
  // The path does not exist: a rejected set must fail with its own text, not NotFound.
  std::string missing = dir.file("missing");
  struct {
    const char* name;
    fs::OpenOptions opts;
    const char* error;
  } cases[] = {
      {"nothing", fs::OpenOptions(), "must specify at least one of read, write, or append access"},
      {"create only", fs::OpenOptions().create(true),
       "creating or truncating a file requires write or append access"},
      {"truncate only", fs::OpenOptions().truncate(true),
       "creating or truncating a file requires write or append access"},
      {"create_new only", fs::OpenOptions().create_new(true),
       "creating or truncating a file requires write or append access"},
      {"read + truncate", fs::OpenOptions().read(true).truncate(true),
       "creating or truncating a file requires write or append access"},
      {"read + create", fs::OpenOptions().read(true).create(true),
       "creating or truncating a file requires write or append access"},
      {"read + append + truncate", fs::OpenOptions().read(true).append(true).truncate(true),
       "creating or truncating a file requires write or append access"},
      {"append + truncate + create", fs::OpenOptions().append(true).truncate(true).create(true),
       "creating or truncating a file requires write or append access"},
  };
  for (auto& c : cases) {
    auto r = c.opts.open(missing.c_str());
    ASSERT_TRUE(r.is_err()) << c.name;
    EXPECT_EQ(r.error().kind(), io::ErrorKind::InvalidInput) << c.name;
    EXPECT_EQ(display(r.error()), c.error) << c.name;
    // An owned text, not a static message.
    EXPECT_NE(r.error().get_ref(), nullptr) << c.name;
  }
  // Several of the sets ask for creation, so this checks that none of them left a file behind.
  EXPECT_EQ(slurp(missing), "<missing>");
}

// The order of the cases matters: the first one creates the file with create_new, and the later
// ones that do not ask for creation rely on finding it there.
TEST(OpenOptions, AccessAndCreationFlags) {
  TempDir dir;
  std::string p = dir.file("f");
  struct {
    const char* name;
    fs::OpenOptions opts;
    int accmode;
    bool append;
  } cases[] = {
      {"append + truncate + create_new",
       fs::OpenOptions().append(true).truncate(true).create_new(true), O_WRONLY, true},
      {"read + write", fs::OpenOptions().read(true).write(true), O_RDWR, false},
      {"read", fs::OpenOptions().read(true), O_RDONLY, false},
      {"write", fs::OpenOptions().write(true), O_WRONLY, false},
      {"read + append", fs::OpenOptions().read(true).append(true), O_RDWR, true},
      {"write + append + create", fs::OpenOptions().write(true).append(true).create(true), O_WRONLY,
       true},
  };
  for (auto& c : cases) {
    auto f = c.opts.open(p.c_str());
    ASSERT_TRUE(f.is_ok()) << c.name << ": " << display(f.error());
    // Asks the kernel what the descriptor was really opened with, instead of trusting the options
    // object.
    int flags = fcntl(f->as_raw_fd(), F_GETFL);
    // Append alone is enough for write access, so read with append must come out as O_RDWR and
    // append without read as O_WRONLY.
    EXPECT_EQ(flags & O_ACCMODE, c.accmode) << c.name;
    EXPECT_EQ((flags & O_APPEND) != 0, c.append) << c.name;
    // Close-on-exec belongs to the descriptor and not to the open file description, so it is read
    // with F_GETFD and is not among the flags above.
    EXPECT_NE(fcntl(f->as_raw_fd(), F_GETFD) & FD_CLOEXEC, 0) << c.name;
  }
  // The access bits of custom flags are ignored; the rest are passed on.
  auto f = fs::OpenOptions().read(true).custom_flags(O_RDWR | O_NONBLOCK).open(p.c_str());
  ASSERT_TRUE(f.is_ok());
  int flags = fcntl(f->as_raw_fd(), F_GETFL);
  // Had the O_RDWR in the custom flags got through, the access mode would no longer be the plain
  // read that was asked for.
  EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
  EXPECT_NE(flags & O_NONBLOCK, 0);
}

TEST(OpenOptions, CreateNewOnAnExistingPathAndCreateMode) {
  TempDir dir;
  std::string p = dir.file("f");
  spit(p, "old");
  auto again = fs::File::create_new(p.c_str());
  ASSERT_TRUE(again.is_err());
  EXPECT_EQ(again.error().kind(), io::ErrorKind::AlreadyExists);
  EXPECT_EQ(again.error().raw_os_error().unwrap(), EEXIST);
  // The refused call must not have truncated or replaced the file that was there.
  EXPECT_EQ(slurp(p), "old");

  // The mask applies to the whole process, so it is set to a known value and put back before an
  // assertion can leave the test. With 022 the mode 0640 loses no bits, since neither group nor
  // others ask for write.
  mode_t old = umask(022);
  auto made = fs::OpenOptions().write(true).create_new(true).mode(0640).open(dir.file("g").c_str());
  umask(old);
  ASSERT_TRUE(made.is_ok());
  EXPECT_EQ(made->metadata()->permissions().mode() & 07777, 0640u);
  // The mode is printed in decimal: octal 0600 is 6 * 64 = 384.
  EXPECT_EQ(debug(fs::OpenOptions().read(true).mode(0600)),
            "OpenOptions { read: true, write: false, append: false, truncate: false, create: "
            "false, create_new: false, custom_flags: 0, mode: 384 }");
}

TEST(File, ReadWriteSeekAndPositionedCalls) {
  TempDir dir;
  std::string p = dir.file("f");
  auto f = fs::OpenOptions().read(true).write(true).create(true).open(p.c_str());
  ASSERT_TRUE(f.is_ok());
  ASSERT_TRUE(f->write_all(bytes("hello, world")).is_ok());
  // The text is 12 bytes long, and the offsets below follow from that: 12 - 5 = 7, then 7 - 2 = 5.
  EXPECT_EQ(*f->stream_position(), 12u);
  EXPECT_EQ(*f->seek(io::SeekFrom::start(7)), 7u);
  char buf[5];
  ASSERT_TRUE(f->read_exact(vela::MutSlice<vela::u8>(reinterpret_cast<vela::u8*>(buf), 5)).is_ok());
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(*f->seek(io::SeekFrom::end(-5)), 7u);
  EXPECT_EQ(*f->seek(io::SeekFrom::current(-2)), 5u);
  // From 5, going back 6 would land at -1. The refused seek must leave the position at 5, which
  // the check after the positioned calls relies on.
  EXPECT_EQ(f->seek(io::SeekFrom::current(-6)).error().kind(), io::ErrorKind::InvalidInput);

  // Positioned calls leave the position alone.
  ASSERT_TRUE(f->write_all_at(bytes("HELLO"), 0).is_ok());
  char at[3];
  ASSERT_TRUE(
      f->read_exact_at(vela::MutSlice<vela::u8>(reinterpret_cast<vela::u8*>(at), 3), 1).is_ok());
  // Offset 1 of the new start "HELLO" gives "ELL", so this also shows that the positioned write
  // reached the file.
  EXPECT_EQ(std::string(at, 3), "ELL");
  EXPECT_EQ(*f->stream_position(), 5u);
  char past[4];
  // Only 2 of the 4 bytes lie between offset 10 and the end at 12, so the loop gets a part first
  // and the end of the file after it.
  auto eof = f->read_exact_at(vela::MutSlice<vela::u8>(reinterpret_cast<vela::u8*>(past), 4), 10);
  EXPECT_EQ(display(eof.error()), "failed to fill whole buffer");

  // Vectored calls, and the same operations through a const File.
  const fs::File& shared = *f;
  fs::FileRef r = shared.by_ref();
  // The view shares the kernel's position with f, which is still 5. Without this seek the two
  // parts would overwrite the bytes at 5 and 6 and not extend the file.
  ASSERT_TRUE(r.seek(io::SeekFrom::end(0)).is_ok());
  io::IoSlice parts[] = {io::IoSlice(vela::Str("!").as_bytes()),
                         io::IoSlice(vela::Str("?").as_bytes())};
  EXPECT_EQ(*r.write_vectored(vela::Slice<io::IoSlice>(parts, 2)), 2u);
  // 12 bytes from before plus one from each of the two parts.
  EXPECT_EQ(*r.stream_len(), 14u);
  EXPECT_EQ(slurp(p), "HELLO, world!?");
  EXPECT_TRUE(f->sync_all().is_ok());
  EXPECT_TRUE(f->sync_data().is_ok());
}

TEST(File, ReadToEndReservesTheRestOfTheFileOnce) {
  TempDir dir;
  std::string p = dir.file("f");
  spit(p, vela::test::io::pattern(10000));
  auto f = fs::File::open(p.c_str());
  ASSERT_TRUE(f.is_ok());
  char skip[1000];
  ASSERT_TRUE(
      f->read_exact(vela::MutSlice<vela::u8>(reinterpret_cast<vela::u8*>(skip), 1000)).is_ok());
  // Starts empty, so the capacity seen afterwards comes from this read alone.
  vela::Vec<vela::u8> out;
  // The count covers what this call added, 10000 - 1000 bytes, and not the part skipped before it.
  EXPECT_EQ(*f->read_to_end(out), 9000u);
  // Sized by the hint (size less position), not doubled to find the end.
  EXPECT_EQ(out.capacity(), 9000u);
  EXPECT_EQ(vela::test::io::text(out.as_slice()), vela::test::io::pattern(10000).substr(1000));
}

TEST(File, IoCopyBetweenFilesStartsAtThePositions) {
  TempDir dir;
  std::string data = vela::test::io::pattern(200000);
  spit(dir.file("a"), data);
  auto from = fs::File::open(dir.file("a").c_str());
  auto to = fs::File::create(dir.file("b").c_str());
  ASSERT_TRUE(from.is_ok() && to.is_ok());
  ASSERT_TRUE(from->seek(io::SeekFrom::start(1000)).is_ok());
  ASSERT_TRUE(to->write_all(bytes("head:")).is_ok());
  auto n = io::copy(*from, *to);
  ASSERT_TRUE(n.is_ok());
  // Counts the 199000 bytes copied. The five bytes of "head:" were written separately and are not
  // part of it.
  EXPECT_EQ(*n, data.size() - 1000);
  EXPECT_EQ(slurp(dir.file("b")), "head:" + data.substr(1000));
  // Through shared references too.
  const fs::File& shared_from = *from;
  // Only the source goes back to its start. The destination stays where the first copy ended, so
  // the second copy is added behind it.
  ASSERT_TRUE(from->rewind().is_ok());
  auto src = shared_from.by_ref();
  auto dst = to->by_ref();
  EXPECT_EQ(*io::copy(src, dst), data.size());
  // 5 for the head, 199000 from the first copy and 200000 from the second make 399005.
  EXPECT_EQ(slurp(dir.file("b")).size(), 5 + 2 * data.size() - 1000);
}

TEST(File, SetLenAndItsRangeCheck) {
  TempDir dir;
  std::string p = dir.file("f");
  spit(p, "abc");
  auto f = fs::OpenOptions().write(true).open(p.c_str());
  ASSERT_TRUE(f.is_ok());
  // One more than the largest signed 64-bit value, which makes it the smallest size that is
  // refused.
  auto r = f->set_len(vela::u64{1} << 63);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(display(r.error()), "out of range integral type conversion attempted");
  // Having no system error number shows that the failure came from the range check and not from
  // the kernel.
  EXPECT_EQ(r.error().raw_os_error().is_none(), true);
  EXPECT_EQ(slurp(p), "abc");
  ASSERT_TRUE(f->set_len(5).is_ok());
  // The length is passed explicitly because a string built from the literal alone would stop at
  // the first zero byte and compare as "abc".
  EXPECT_EQ(slurp(p), std::string("abc\0\0", 5));
  ASSERT_TRUE(f->set_len(1).is_ok());
  EXPECT_EQ(slurp(p), "a");
}

// Opening the path twice gives two open file descriptions, so a and b conflict although they
// belong to one process.
TEST(File, TryLockAcrossOpenFileDescriptions) {
  TempDir dir;
  std::string p = dir.file("lock");
  spit(p, "");
  auto a = fs::File::open(p.c_str());
  auto b = fs::File::open(p.c_str());
  ASSERT_TRUE(a.is_ok() && b.is_ok());
  ASSERT_TRUE(a->lock().is_ok());
  auto busy = b->try_lock();
  ASSERT_TRUE(busy.is_err());
  EXPECT_TRUE(busy.error().is_would_block());
  EXPECT_EQ(display(busy.error()), "lock acquisition failed because the operation would block");
  EXPECT_EQ(debug(busy.error()), "\"WouldBlock\"");
  EXPECT_TRUE(b->try_lock_shared().is_err());
  // A duplicate shares the description, and with it the lock.
  auto dup = a->try_clone();
  ASSERT_TRUE(dup.is_ok());
  EXPECT_GE(dup->as_raw_fd(), 3);
  EXPECT_NE(fcntl(dup->as_raw_fd(), F_GETFD) & FD_CLOEXEC, 0);
  // Succeeds while a holds the exclusive lock, because both descriptors stand for the same holder.
  EXPECT_TRUE(dup->try_lock().is_ok());
  // One unlock frees the whole description. The lock taken again through dup does not count
  // separately, or b would still be refused below.
  ASSERT_TRUE(a->unlock().is_ok());
  EXPECT_TRUE(b->try_lock_shared().is_ok());
  EXPECT_TRUE(a->try_lock_shared().is_ok());
  // Here a asks to go from shared to exclusive, which b's shared lock prevents. The error does not
  // come from a's own lock.
  EXPECT_TRUE(a->try_lock().is_err());

  // Built by hand, since no lock call in this test fails for another reason. The Display text
  // hides the cause, while the Debug form is that of the inner error.
  auto failed = fs::TryLockError::error(io::Error::from_raw_os_error(EBADF));
  EXPECT_EQ(display(failed), "lock acquisition failed due to I/O error");
  EXPECT_EQ(debug(failed), debug(io::Error::from_raw_os_error(EBADF)));
}

TEST(File, StreamLenUnderProcSeeksAndKeepsThePosition) {
  // /proc files report size 0; the length is where a seek to the end lands.
  auto f = fs::File::open("/proc/self/cmdline");
  ASSERT_TRUE(f.is_ok());
  // Checks what the test rests on: if the size were not 0, stream_len would answer from the
  // metadata and the seek would go untested.
  ASSERT_EQ(f->metadata()->len(), 0u);
  char buf[3];
  // Moves off the start, so that a position wrongly left at 0 or at the end would show in the
  // check for 3.
  ASSERT_TRUE(f->read_exact(vela::MutSlice<vela::u8>(reinterpret_cast<vela::u8*>(buf), 3)).is_ok());
  // A separate open has its own position, so finding the end this way does not disturb f.
  int other = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  off_t end = lseek(other, 0, SEEK_END);
  close(other);
  EXPECT_EQ(*f->stream_len(), static_cast<vela::u64>(end));
  EXPECT_EQ(*f->stream_position(), 3u);

  TempDir dir;
  // An ordinary file with content takes the other path, where the metadata size is the answer.
  spit(dir.file("f"), "12345");
  auto g = fs::File::open(dir.file("f").c_str());
  ASSERT_TRUE(g.is_ok());
  EXPECT_EQ(*g->stream_len(), 5u);
}

TEST(File, PermissionsTimesAndMetadata) {
  TempDir dir;
  std::string p = dir.file("f");
  spit(p, "12345");
  auto f = fs::OpenOptions().write(true).open(p.c_str());
  ASSERT_TRUE(f.is_ok());
  ASSERT_TRUE(f->set_permissions(fs::Permissions::from_mode(0604)).is_ok());
  // The odd 250 nanoseconds show up a time that is cut to whole seconds or microseconds on its way
  // to the file or back.
  auto when = vela::std::time::UNIX_EPOCH + vela::Duration::new_(1'000'000'000, 250);
  ASSERT_TRUE(f->set_times(fs::FileTimes().set_modified(when)).is_ok());
  auto m = f->metadata();
  ASSERT_TRUE(m.is_ok());
  EXPECT_TRUE(m->is_file());
  EXPECT_FALSE(m->is_dir());
  EXPECT_EQ(m->len(), 5u);
  // The mode holds the file type as well: 0100000 for a regular file plus the permissions 0604.
  EXPECT_EQ(m->mode(), 0100604u);
  EXPECT_EQ(*m->modified(), when);
  EXPECT_EQ(m->mtime(), 1'000'000'000);
  EXPECT_EQ(m->mtime_nsec(), 250);
  struct stat st;
  // Reads the same inode through the C library, as a second source to compare the wrapped fields
  // with.
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(m->ino(), st.st_ino);
  EXPECT_EQ(m->dev(), st.st_dev);
  EXPECT_EQ(m->nlink(), st.st_nlink);
  EXPECT_EQ(m->uid(), st.st_uid);
  EXPECT_EQ(m->blocks(), static_cast<vela::u64>(st.st_blocks));
  // The access time was left alone (UTIME_OMIT).
  EXPECT_EQ(m->atime(), st.st_atim.tv_sec);
  // ext4 and tmpfs record a birth time; statx reports it.
  EXPECT_TRUE(m->created().is_ok());

  // By path, following links or not.
  ASSERT_EQ(symlink("f", dir.file("link").c_str()), 0);
  // A minute apart from the first time, so that the times of the link and of its target cannot be
  // mistaken for each other.
  auto later = when + vela::Duration::from_secs(60);
  ASSERT_TRUE(fs::set_times_nofollow(dir.file("link").c_str(),
                                     fs::FileTimes().set_modified(later).set_accessed(later))
                  .is_ok());
  // The target keeps its old time and only the link has the new one. Had the call followed the
  // link, this would read later.
  EXPECT_EQ(*fs::metadata(p.c_str())->modified(), when);
  EXPECT_EQ(*fs::symlink_metadata(dir.file("link").c_str())->modified(), later);
  // Sets the access time alone, this time through the link, so the change has to appear on the
  // target.
  ASSERT_TRUE(fs::set_times(dir.file("link").c_str(), fs::FileTimes().set_accessed(later)).is_ok());
  EXPECT_EQ(*fs::metadata(p.c_str())->accessed(), later);
  EXPECT_EQ(debug(fs::FileTimes().set_accessed(vela::std::time::UNIX_EPOCH)),
            "FileTimes { accessed: Some(SystemTime { tv_sec: 0, tv_nsec: 0 }), modified: None }");
}

TEST(File, SetPermissionsNofollowChangesAFileAndRefusesALink) {
  TempDir dir;
  std::string p = dir.file("f");
  spit(p, "x");
  // Sets a known starting mode, as the one a new file gets depends on the process's mask.
  chmod(p.c_str(), 0644);
  // The target "f" is relative and is looked up from the link's own directory, so it names the
  // file in dir.
  ASSERT_EQ(symlink("f", dir.file("link").c_str()), 0);
  ASSERT_TRUE(fs::set_permissions_nofollow(p.c_str(), fs::Permissions::from_mode(0600)).is_ok());
  EXPECT_EQ(fs::metadata(p.c_str())->mode() & 07777, 0600u);
  auto refused =
      fs::set_permissions_nofollow(dir.file("link").c_str(), fs::Permissions::from_mode(0777));
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error().kind(), io::ErrorKind::Unsupported);
  // The refused call asked for 0777, so an unchanged 0600 shows that the target was not reached
  // through the link.
  EXPECT_EQ(fs::metadata(p.c_str())->mode() & 07777, 0600u);
  // The following form changes the target.
  ASSERT_TRUE(
      fs::set_permissions(dir.file("link").c_str(), fs::Permissions::from_mode(0640)).is_ok());
  EXPECT_EQ(fs::metadata(p.c_str())->mode() & 07777, 0640u);
}

// A set-id bit shows as a small s where the execute bit is also set and as a capital S where it is
// not. The sticky bit follows the same rule with t and T on directories, but leaves no mark on the
// regular file 0101644. The socket mode 0140755 and the mode 0 print as a number alone. The octal
// digits are not padded, so 041777 gives 0o41777.
TEST(Metadata, ModeDebugForms) {
  struct {
    vela::u32 mode;
    const char* text;
  } cases[] = {
      {0104755, "0o104755 (-rwsr-xr-x)"},
      {041777, "0o41777 (drwxrwxrwt)"},
      {0100644, "0o100644 (-rw-r--r--)"},
      {0104644, "0o104644 (-rwSr--r--)"},
      {0102710, "0o102710 (-rwx--s---)"},
      {0102600, "0o102600 (-rw---S---)"},
      {0101644, "0o101644 (-rw-r--r--)"},
      {041776, "0o41776 (drwxrwxrwT)"},
      {0120777, "0o120777 (lrwxrwxrwx)"},
      {020620, "0o20620 (crw--w----)"},
      {060660, "0o60660 (brw-rw----)"},
      {010600, "0o10600 (prw-------)"},
      {0140755, "0o140755"},
      {0, "0o0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debug(vela::std::sys::fs::unix::Mode{c.mode}), c.text);
  }
  EXPECT_EQ(debug(fs::Permissions::from_mode(0100640)),
            "Permissions(FilePermissions { mode: 0o100640 (-rw-r-----) })");
}

TEST(Metadata, PermissionsReadonly) {
  fs::Permissions p = fs::Permissions::from_mode(0100644);
  EXPECT_FALSE(p.readonly());
  p.set_readonly(true);
  // Read-only clears all three write bits: 0644 without 0222 is 0444. The file type bits stay.
  EXPECT_EQ(p.mode(), 0100444u);
  EXPECT_TRUE(p.readonly());
  p.set_readonly(false);
  // Not the reverse of the step before: write is given to owner, group and others, so what began
  // as 0644 ends as 0666.
  EXPECT_EQ(p.mode(), 0100666u);
  EXPECT_TRUE(fs::Permissions::from_mode(0555).readonly());
}

TEST(Metadata, TimesAndTheirErrors) {
  vela::std::sys::fs::unix::FileAttr a{};
  a.mtime = 5;
  // One above the largest valid nanosecond count, 999999999. The access time below is one under
  // the smallest, so both ends of the range are tested.
  a.mtime_nsec = 1'000'000'000;
  a.atime_nsec = -1;
  EXPECT_EQ(display(fs::Metadata(a).modified().error()), "invalid timestamp");
  EXPECT_EQ(fs::Metadata(a).accessed().error().kind(), io::ErrorKind::InvalidData);
  // No extra statx fields have been set yet, which gives a different text from fields that are
  // there but carry no creation time.
  auto fallback = fs::Metadata(a).created();
  EXPECT_EQ(fallback.error().kind(), io::ErrorKind::Unsupported);
  EXPECT_EQ(display(fallback.error()), "creation time is not available on this platform currently");
  // This mask and the next differ only in the bit 0x800. With it clear the creation time counts as
  // not reported, although its seconds are filled in with 9.
  a.statx_extra_fields = vela::std::sys::fs::unix::StatxExtraFields{0x7ff, 9, 0};
  EXPECT_EQ(display(fs::Metadata(a).created().error()),
            "creation time is not available for the filesystem");
  a.statx_extra_fields = vela::std::sys::fs::unix::StatxExtraFields{0xfff, 9, 7};
  EXPECT_EQ(*fs::Metadata(a).created(), vela::std::time::UNIX_EPOCH + vela::Duration::new_(9, 7));
  // Debug shows only the times that can be had.
  a.mode = 0100600;
  a.size = 3;
  // Repairs the modification time only. The access time still has -1 nanoseconds, so it is the one
  // that must be absent from the text below.
  a.mtime_nsec = 0;
  EXPECT_EQ(
      debug(fs::Metadata(a)),
      "Metadata { file_type: FileType { is_file: true, is_dir: false, is_symlink: false, .. }, "
      "permissions: Permissions(FilePermissions { mode: 0o100600 (-rw-------) }), len: 3, "
      "modified: SystemTime { tv_sec: 5, tv_nsec: 0 }, "
      "created: SystemTime { tv_sec: 9, tv_nsec: 7 }, .. }");
}

TEST(File, DebugShowsDescriptorPathAndAccess) {
  TempDir dir;
  std::string p = dir.file("notes");
  spit(p, "");
  struct {
    fs::OpenOptions opts;
    const char* access;
  } cases[] = {
      {fs::OpenOptions().read(true), "read: true, write: false"},
      {fs::OpenOptions().write(true), "read: false, write: true"},
      {fs::OpenOptions().read(true).append(true), "read: true, write: true"},
  };
  // The third case asks for append and never for write, yet has to show write: true, as appending
  // needs write access.
  for (auto& c : cases) {
    auto f = c.opts.open(p.c_str());
    ASSERT_TRUE(f.is_ok());
    EXPECT_EQ(debug(*f), "File { fd: " + std::to_string(f->as_raw_fd()) + ", path: \"" + p +
                             "\", " + c.access + " }");
  }
  // Access mode 3 (permission checks only, no reads or writes) shows neither.
  fs::File neither =
      fs::File::from(vela::std::os::fd::OwnedFd::from_raw_fd(open(p.c_str(), 3 | O_CLOEXEC)));
  // The access fields are left out altogether and not printed as false, while descriptor and path
  // are still shown.
  EXPECT_EQ(debug(neither),
            "File { fd: " + std::to_string(neither.as_raw_fd()) + ", path: \"" + p + "\" }");
}

}  // namespace
