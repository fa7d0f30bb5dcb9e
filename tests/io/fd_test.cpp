// Descriptors, pipes and copying on real files and pipes: ownership, close-on-exec,
// duplication above the standard numbers, the slice cap, and every copy path delivering the
// bytes once and in order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/io/fd_file.h"
#include "tests/io/test_util.h"
#include "vela/std/io/copy.h"
#include "vela/std/io/impls.h"
#include "vela/std/io/pipe.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/sys/fd/unix.h"

namespace {

namespace io = vela::std::io;
using vela::Vec;
using vela::std::os::fd::BorrowedFd;
using vela::std::os::fd::OwnedFd;
using vela::std::sys::fd::unix::FileDesc;
using vela::test::io::bytes;
using vela::test::io::FdFile;
using vela::test::io::pattern;
using vela::test::io::slurp;
using vela::test::io::spit;
using vela::test::io::TempDir;
using vela::test::io::text;

// The -1 test has to come first: -1 has every bit set, so without it a closed descriptor would
// pass as close-on-exec.
bool is_cloexec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  return flags != -1 && (flags & FD_CLOEXEC) != 0;
}
// F_GETFD changes nothing and fails on a number that is not open, which makes it a probe without
// side effects.
bool is_open(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

TEST(OwnedFd, ClosesOnDropAndDuplicatesAboveTheStandardNumbers) {
  int raw = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(raw, 0);
  {
    // From here the number belongs to `fd`, and the test must not close `raw` itself.
    OwnedFd fd = OwnedFd::from_raw_fd(raw);
    EXPECT_EQ(vela::test::io::debug(fd), "OwnedFd { fd: " + std::to_string(raw) + " }");
    EXPECT_EQ(vela::test::io::debug(fd.as_fd()), "BorrowedFd { fd: " + std::to_string(raw) + " }");
    auto copy = fd.try_clone();
    ASSERT_TRUE(copy.is_ok());
    EXPECT_GE(copy->as_raw_fd(), 3);
    EXPECT_TRUE(is_cloexec(copy->as_raw_fd()));
    // The move hands over the same number without closing it. Close-on-exec belongs to each
    // descriptor, not to the open file, so the flag on the copy has left `raw` without one until
    // set_cloexec is called.
    FileDesc desc(std::move(fd));
    EXPECT_FALSE(is_cloexec(raw));
    ASSERT_TRUE(desc.set_cloexec().is_ok());
    EXPECT_TRUE(is_cloexec(raw));
  }
  // Leaving the block dropped `desc`, the last owner. The check follows at once, because any open
  // in between could reuse the number and make it look open still.
  EXPECT_FALSE(is_open(raw));

  // Descriptor 0, duplicated, never comes back as 0, 1 or 2.
  if (is_open(0)) {
    // A borrowed descriptor is not closed when dropped, so standard input survives this check. The
    // guard above is there because the test may be started with descriptor 0 closed.
    auto dup0 = BorrowedFd::borrow_raw(0).try_clone_to_owned();
    ASSERT_TRUE(dup0.is_ok());
    EXPECT_GE(dup0->as_raw_fd(), 3);
    EXPECT_TRUE(is_cloexec(dup0->as_raw_fd()));
  }
  EXPECT_EQ(vela::test::io::panic_message([] { (void)OwnedFd::from_raw_fd(-1); }),
            "assertion failed: fd != -1");
}

TEST(Pipe, EndsAreCloseOnExecAndCarryBytes) {
  auto p = io::pipe();
  ASSERT_TRUE(p.is_ok());
  EXPECT_TRUE(is_cloexec(p->reader.as_raw_fd()));
  EXPECT_TRUE(is_cloexec(p->writer.as_raw_fd()));
  // A second write end on the same pipe: the reader sees the end of the data only after both are
  // closed.
  auto w2 = p->writer.try_clone();
  ASSERT_TRUE(w2.is_ok());
  ASSERT_TRUE(p->writer.write_all(bytes("one ")).is_ok());
  ASSERT_TRUE(w2->write_all(bytes("two")).is_ok());
  { io::PipeWriter a = std::move(p->writer), b = std::move(*w2); }
  // read_to_string returns at end of file, which needs every write end closed. The block above
  // moved both writers into locals and dropped them; with one still open this call would wait
  // forever. The count is 4 bytes of "one " plus 3 of "two".
  vela::String s;
  ASSERT_EQ(*p->reader.read_to_string(s), 7u);
  EXPECT_EQ(text(s), "one two");
}

TEST(FileDesc, NonBlockingReadOfAnEmptyPipeWouldBlock) {
  auto p = io::pipe();
  ASSERT_TRUE(p.is_ok());
  // Only the reader is moved out. The writer stays alive in `p`, so the empty pipe reports
  // WouldBlock; with no writer left, the read would return 0 as end of file.
  FileDesc reader(std::move(p->reader).into_owned());
  ASSERT_TRUE(reader.set_nonblocking(true).is_ok());
  vela::u8 buf[4];
  auto n = reader.read(vela::MutSlice<vela::u8>(buf, 4));
  ASSERT_TRUE(n.is_err());
  EXPECT_EQ(n.error().kind(), io::ErrorKind::WouldBlock);
}

TEST(FileDesc, VectoredCallsPassAtMost1024Slices) {
  TempDir dir;
  FdFile f = FdFile::create(dir.file("v"));
  // Each slice is one byte long, so the number of bytes written is also the number of slices
  // passed on.
  std::vector<io::IoSlice> slices(1500, io::IoSlice(bytes("z")));
  auto n = f.desc().write_vectored(vela::Slice<io::IoSlice>(slices.data(), slices.size()));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(*n, 1024u);
  // The default loop finishes the rest.
  vela::MutSlice<io::IoSlice> rest(slices.data(), slices.size());
  // `rest` covers all 1500 slices again, not just the 476 left over, so the file ends with 1024 +
  // 1500 = 2524 bytes. The loop needs at least two calls, as one takes no more than 1024.
  ASSERT_TRUE(f.write_all_vectored(rest).is_ok());
  EXPECT_EQ(slurp(dir.file("v")), std::string(1024 + 1500, 'z'));
}

TEST(FileDesc, PositionalReadsAndWritesLeaveTheOffsetAlone) {
  TempDir dir;
  spit(dir.file("p"), "0123456789");
  FdFile f = FdFile::open(dir.file("p"), O_RDWR);
  // Bytes 4 and 5 become "AB", so three bytes read from position 3 are "3AB".
  ASSERT_EQ(*f.desc().write_at(bytes("AB"), 4), 2u);
  vela::u8 buf[3];
  ASSERT_EQ(*f.desc().read_at(vela::MutSlice<vela::u8>(buf, 3), 3), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "3AB");
  Vec<vela::u8> all;
  // Getting all 10 bytes shows that the offset is still 0 after both positional calls.
  ASSERT_EQ(*f.read_to_end(all), 10u);
  EXPECT_EQ(text(all.as_slice()), "0123AB6789");
  EXPECT_EQ(f.desc().read_at(vela::MutSlice<vela::u8>(buf, 3), 0).is_ok(), true);
  // A pipe has no position to read at, so the call fails instead of falling back to a plain read.
  auto p = io::pipe();
  EXPECT_EQ(FileDesc(std::move(p->reader).into_owned())
                .read_at(vela::MutSlice<vela::u8>(buf, 3), 0)
                .error()
                .kind(),
            io::ErrorKind::NotSeekable);
}

// Records each read the generic read_to_end makes of a descriptor.
class CountingFile final : public io::Read {
 public:
  // Keeps only a pointer: the descriptor must outlive this object.
  explicit CountingFile(const FileDesc& fd) : fd_(&fd) {}
  io::Result<vela::usize> read(vela::MutSlice<vela::u8> buf) override {
    asked.push_back(buf.len());
    return fd_->read(buf);
  }
  io::Result<vela::Unit> read_buf(io::BorrowedCursor cursor) override {
    // Recorded before the call, while the cursor still shows the room offered and not what the
    // read left of it.
    asked.push_back(cursor.capacity());
    return fd_->read_buf(cursor);
  }
  std::vector<vela::usize> asked;

 private:
  const FileDesc* fd_;
};

TEST(FileDesc, AnExactly8192ByteFileIntoAVectorOf8192EndsWithOneProbe) {
  TempDir dir;
  spit(dir.file("8k"), pattern(8192));
  FdFile f = FdFile::read_only(dir.file("8k"));
  CountingFile counting(f.desc());
  Vec<vela::u8> v = Vec<vela::u8>::with_capacity(8192);
  // The first read fills the vector exactly. End of file is then found by a small probe of
  // PROBE_SIZE bytes outside the vector, so its capacity stays 8192 instead of growing for a read
  // that returns nothing.
  ASSERT_EQ(*io::default_read_to_end(counting, v, vela::Some(vela::usize{8192})), 8192u);
  EXPECT_EQ(counting.asked, (std::vector<vela::usize>{8192, io::PROBE_SIZE}));
  EXPECT_EQ(v.capacity(), 8192u);
  EXPECT_EQ(text(v.as_slice()), pattern(8192));
}

TEST(Copy, FileToFileAndThroughPipesDeliverEveryByteOnce) {
  TempDir dir;
  // 3145745 bytes: the odd 17 leave a partial last block, and the size is far above a pipe's usual
  // capacity, so the pipe case below cannot finish without both ends running at once.
  const std::string data = pattern(3 * 1024 * 1024 + 17);
  spit(dir.file("src"), data);

  {  // copy_file_range between regular files
    FdFile from = FdFile::read_only(dir.file("src"));
    FdFile to = FdFile::create(dir.file("dst"));
    auto n = io::copy(from, to);
    ASSERT_TRUE(n.is_ok());
    EXPECT_EQ(*n, data.size());
  }
  EXPECT_EQ(slurp(dir.file("dst")), data);

  {  // the whole-file copy's choice
    FdFile from = FdFile::read_only(dir.file("src"));
    FdFile to = FdFile::create(dir.file("dst2"));
    auto n = io::copy_from_regular_file(from, from.copy_properties(), to, to.copy_properties());
    ASSERT_EQ(*n, data.size());
  }
  EXPECT_EQ(slurp(dir.file("dst2")), data);

  {  // file -> pipe -> file: splice on both legs, with a thread on each side of the pipe
    auto p = io::pipe();
    ASSERT_TRUE(p.is_ok());
    // The writer is moved into the thread's own scope so that it closes when the copy ends. That
    // close is the end of file the copy on the other side waits for.
    std::thread feeder([&] {
      FdFile from = FdFile::read_only(dir.file("src"));
      io::PipeWriter w = std::move(p->writer);
      EXPECT_EQ(*io::copy(from, w), data.size());
    });
    FdFile to = FdFile::create(dir.file("dst3"));
    auto n = io::copy(p->reader, to);
    // Joined before the assertion, since a failing ASSERT returns from the test and destroying an
    // unjoined std::thread terminates the process.
    feeder.join();
    ASSERT_TRUE(n.is_ok());
    EXPECT_EQ(*n, data.size());
  }
  EXPECT_EQ(slurp(dir.file("dst3")), data);
}

TEST(Copy, MemoryStreamsUseTheLoopOrAppendStraightIntoTheVector) {
  const std::string data = pattern(100000);
  io::SliceReader source(bytes(data));
  Vec<vela::u8> out;
  io::VecWriter sink(out);
  ASSERT_EQ(*io::copy(source, sink), data.size());
  EXPECT_EQ(text(out.as_slice()), data);

  io::SliceReader again(bytes(data));
  // The first write accepts at most 1000 bytes, which forces the copy to offer the remainder of
  // that round again.
  vela::test::io::RecordingWriter w({vela::test::io::Step::up_to(1000)});
  ASSERT_EQ(*io::copy(again, w), data.size());
  EXPECT_EQ(w.accepted, data);
  // 8192-byte rounds through the stack buffer; the first write was short and retried.
  EXPECT_EQ(w.calls.size(), (data.size() + 8191) / 8192 + 1);
}

}  // namespace
