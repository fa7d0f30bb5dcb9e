// The buffered streams, observed through the calls their inner reader or writer receives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"
#include "vela/std/io/buffered/buffered.h"
#include "vela/std/io/impls.h"
#include "vela/std/io/write_fmt.h"

namespace {

namespace io = vela::std::io;
using io::ErrorKind;
using vela::test::io::bytes;
using vela::test::io::debug;
using vela::test::io::display;
using vela::test::io::RecordingWriter;
using vela::test::io::ScriptedReader;
using vela::test::io::Step;
using vela::test::io::text;
using Calls = std::vector<std::string>;

TEST(LineWriter, WriteAndWriteAllOfALineAfterBufferedText) {
  RecordingWriter inner;
  {
    io::LineWriter<RecordingWriter&> w(inner);
    ASSERT_EQ(*w.write(bytes("abc")), 3u);
    // Text without a newline only sits in the buffer, so the inner writer has seen nothing yet.
    EXPECT_TRUE(inner.calls.empty());
    // write: the buffer, then the line straight to the inner writer.
    ASSERT_EQ(*w.write(bytes("def\n")), 4u);
    EXPECT_EQ(inner.calls, (Calls{"write(abc)", "write(def\n)"}));
  }
  RecordingWriter inner2;
  {
    io::LineWriter<RecordingWriter&> w(inner2);
    ASSERT_EQ(*w.write(bytes("abc")), 3u);
    // write_all: appended to the buffer and flushed once.
    ASSERT_TRUE(w.write_all(bytes("def\n")).is_ok());
    EXPECT_EQ(inner2.calls, (Calls{"write(abcdef\n)"}));
  }
}

TEST(LineWriter, ABufferEndingInANewlineIsFlushedBeforeMoreText) {
  RecordingWriter inner({Step::up_to(1)});
  io::LineWriter<RecordingWriter&> w(inner);
  // The inner writer takes one byte; the rest of the complete line is buffered.
  ASSERT_EQ(*w.write(bytes("xy\n")), 3u);
  EXPECT_EQ(text(w.buffer()), "y\n");
  // The held "y\n" is a finished line, so it goes out before "z" is taken in.
  ASSERT_EQ(*w.write(bytes("z")), 1u);
  // `calls` records the whole slice offered, even when fewer bytes were taken; `accepted` below
  // holds what the inner writer really kept.
  EXPECT_EQ(inner.calls, (Calls{"write(xy\n)", "write(y\n)"}));
  EXPECT_EQ(text(w.buffer()), "z");
  EXPECT_EQ(inner.accepted, "xy\n");
}

TEST(LineWriter, LongTextWithoutANewlineBypassesTheBuffer) {
  const std::string big(2000, 'q');
  RecordingWriter inner;
  {
    io::LineWriter<RecordingWriter&> w(inner);
    ASSERT_EQ(*w.write(bytes(big)), 2000u);
    EXPECT_EQ(inner.calls, (Calls{"write(" + big + ")"}));
  }
  RecordingWriter inner2;
  io::LineWriter<RecordingWriter&> w(inner2);
  ASSERT_EQ(*w.write(bytes("0123456789")), 10u);
  ASSERT_EQ(*w.write(bytes(big)), 2000u);
  // The ten buffered bytes must leave before the long text, or the output would be out of order.
  EXPECT_EQ(inner2.calls, (Calls{"write(0123456789)", "write(" + big + ")"}));
}

TEST(LineWriter, PartialLinesAndVectoredWrites) {
  // A short inner write of several complete lines buffers at most the capacity of them, cut
  // after a newline.
  RecordingWriter inner({Step::up_to(2)});
  io::LineWriter<RecordingWriter&> w(8, inner);
  // The complete lines are 13 bytes, up to the last newline. The inner writer takes 2, leaving 11
  // for a buffer of 8. The first 8 of those, "\ncd\nefgh", are cut after their last newline, so 4
  // are buffered. The result is 6, and the caller still owns "efghij\nk".
  ASSERT_EQ(*w.write(bytes("ab\ncd\nefghij\nk")), 2u + 4u);
  EXPECT_EQ(text(w.buffer()), "\ncd\n");

  RecordingWriter vin;
  io::LineWriter<RecordingWriter&> v(vin);
  io::IoSlice parts[4] = {io::IoSlice(bytes("a")), io::IoSlice(bytes("b\nc")),
                          io::IoSlice(bytes("")), io::IoSlice(bytes("d"))};
  // The last newline is in the second slice, so the first two go out together, "c" included: 1 + 3
  // bytes. The empty slice adds nothing and "d" is buffered, which makes 5.
  ASSERT_EQ(*v.write_vectored(vela::Slice<io::IoSlice>(parts, 4)), 5u);
  EXPECT_EQ(vin.calls, (Calls{"writev(a|b\nc)"}));
  EXPECT_EQ(text(v.buffer()), "d");
  io::IoSlice more[1] = {io::IoSlice(bytes("e"))};
  // Neither the buffer nor the new slice holds a newline, so "e" is appended without a call.
  ASSERT_EQ(*v.write_vectored(vela::Slice<io::IoSlice>(more, 1)), 1u);
  EXPECT_EQ(text(v.buffer()), "de");
  ASSERT_TRUE(v.flush().is_ok());
  // flush first writes the held bytes and then flushes the inner writer as well.
  EXPECT_EQ(vin.calls, (Calls{"writev(a|b\nc)", "write(de)", "flush"}));
}

TEST(BufWriter, ThresholdsOfACapacityOf8) {
  // Each case lists the writes in order, the inner calls they must cause and the bytes that must
  // still be buffered afterwards.
  struct Case {
    std::vector<std::string> writes;
    Calls calls;
    std::string buffered;
  } cases[] = {
      {{"1234567"}, {}, "1234567"},
      // Exactly the capacity into an empty buffer goes straight through.
      {{"12345678"}, {"write(12345678)"}, ""},
      // One byte into 7: fills the buffer without a call.
      {{"1234567", "8"}, {}, "12345678"},
      // Two bytes into 7: the 7 go first, the 2 are buffered.
      {{"1234567", "89"}, {"write(1234567)"}, "89"},
  };
  for (const Case& c : cases) {
    RecordingWriter inner;
    io::BufWriter<RecordingWriter&> w(8, inner);
    for (const std::string& s : c.writes) ASSERT_EQ(*w.write(bytes(s)), s.size());
    // Both expectations are checked before into_parts takes the writer apart.
    EXPECT_EQ(inner.calls, c.calls);
    EXPECT_EQ(text(w.buffer()), c.buffered);
    (void)std::move(w).into_parts();
  }
}

TEST(BufWriter, FailedFlushesKeepExactlyTheUnwrittenBytes) {
  RecordingWriter zero({Step::up_to(0)});
  {
    io::BufWriter<RecordingWriter&> w(16, zero);
    ASSERT_EQ(*w.write(bytes("hello")), 5u);
    auto e = w.flush();
    ASSERT_TRUE(e.is_err());
    // An inner write that accepts 0 bytes makes no progress, so flush reports it as an error and
    // does not loop on it.
    EXPECT_EQ(e.error().kind(), ErrorKind::WriteZero);
    EXPECT_EQ(display(e.error()), "failed to write the buffered data");
    EXPECT_EQ(text(w.buffer()), "hello");
  }
  // One flush meets all three steps: "ab" is taken, Interrupted is retried, and StorageFull ends
  // the flush with "cdef" still held.
  RecordingWriter partial(
      {Step::up_to(2), Step::fail(ErrorKind::Interrupted), Step::fail(ErrorKind::StorageFull)});
  io::BufWriter<RecordingWriter&> w(16, partial);
  ASSERT_EQ(*w.write(bytes("abcdef")), 6u);
  EXPECT_EQ(w.flush().error().kind(), ErrorKind::StorageFull);
  EXPECT_EQ(text(w.buffer()), "cdef");
  // The second flush resumes at "c"; `accepted` shows that no byte was lost or written twice.
  ASSERT_TRUE(w.flush().is_ok());
  EXPECT_EQ(partial.accepted, "abcdef");
}

// A writer that panics on its first call.
class PanickingWriter final : public io::Write {
 public:
  io::Result<vela::usize> write(vela::Slice<vela::u8>) override {
    // Counted before the panic, so `calls` includes writes that never returned.
    ++calls;
    vela::core::panicking::panic("inner writer broke");
  }
  io::Result<vela::Unit> flush() override { return vela::Ok(); }
  int calls = 0;
};

TEST(BufWriter, APanicInsideTheInnerWriterLeavesTheBufferAlone) {
  PanickingWriter inner;
  io::BufWriter<PanickingWriter&> w(1024, inner);
  // 5 bytes fit in 1024, so the inner writer is first reached by the flush below, where the panic
  // is caught.
  ASSERT_TRUE(w.write_all(bytes("hello")).is_ok());
  EXPECT_EQ(vela::test::io::panic_message([&] { (void)w.flush(); }), "inner writer broke");
  // The flag outlives the caught panic, because the inner writer may have used some of the bytes
  // before it broke.
  EXPECT_TRUE(w.panicked());
  auto parts = std::move(w).into_parts();
  ASSERT_TRUE(parts.buffer.is_err());
  EXPECT_EQ(debug(parts.buffer.error()), "WriterPanicked { buffer: 5/1024 }");
  EXPECT_EQ(display(parts.buffer.error()),
            "BufWriter inner writer panicked, what data remains unwritten is not known");
  // The error still owns the buffered bytes; into_inner consumes it, so this check comes last.
  EXPECT_EQ(text(std::move(parts.buffer.error()).into_inner().as_slice()), "hello");

  // Dropped while the flag is set: no further call.
  PanickingWriter again;
  {
    io::BufWriter<PanickingWriter&> d(64, again);
    ASSERT_TRUE(d.write_all(bytes("x")).is_ok());
    (void)vela::test::io::panic_message([&] { (void)d.flush(); });
  }
  // Read after the scope has ended, so a write made while dropping `d` would raise the count to 2.
  EXPECT_EQ(again.calls, 1);
}

TEST(BufWriter, DropFlushesAndLargeWritesGoStraightThrough) {
  RecordingWriter inner;
  {
    io::BufWriter<RecordingWriter&> w(4, inner);
    ASSERT_TRUE(vela::write(w, "{}", 12).is_ok());
    // "12" fills 2 of the 4 bytes and 6 more do not fit, so "12" is written first. The 6 bytes
    // exceed the whole buffer and go straight through.
    ASSERT_TRUE(w.write_all(bytes("abcdef")).is_ok());
  }
  EXPECT_EQ(inner.calls, (Calls{"write(12)", "write(abcdef)"}));
  EXPECT_EQ(inner.accepted, "12abcdef");

  RecordingWriter vin;
  {
    io::BufWriter<RecordingWriter&> w(4, vin);
    io::IoSlice small[2] = {io::IoSlice(bytes("a")), io::IoSlice(bytes("b"))};
    // The two slices are gathered in the buffer, which is why they later appear as the single call
    // write(ab).
    ASSERT_EQ(*w.write_vectored(vela::Slice<io::IoSlice>(small, 2)), 2u);
    io::IoSlice big[2] = {io::IoSlice(bytes("cd")), io::IoSlice(bytes("ef"))};
    // The slices total 4, the full capacity, so after "ab" is written out they are passed on as
    // one vectored write.
    ASSERT_EQ(*w.write_vectored(vela::Slice<io::IoSlice>(big, 2)), 4u);
  }
  EXPECT_EQ(vin.calls, (Calls{"write(ab)", "writev(cd|ef)"}));
}

TEST(BufReader, LargeReadsBypassTheBufferSmallOnesFillIt) {
  std::string data(20000, 'r');
  ScriptedReader big(data);
  io::BufReader<ScriptedReader&> a(big);
  std::vector<vela::u8> dest(10000);
  // The buffer is empty and 10000 is at least the default capacity of 8192, so the source is asked
  // for the caller's full length.
  ASSERT_EQ(*a.read(vela::MutSlice<vela::u8>(dest.data(), dest.size())), 10000u);
  EXPECT_EQ(big.asked, (std::vector<vela::usize>{10000}));

  ScriptedReader small(data);
  io::BufReader<ScriptedReader&> b(small);
  // 100 is below the capacity, so the source is asked for a full block of 8192, and 8192 - 100 =
  // 8092 bytes stay unread.
  ASSERT_EQ(*b.read(vela::MutSlice<vela::u8>(dest.data(), 100)), 100u);
  EXPECT_EQ(small.asked, (std::vector<vela::usize>{8192}));
  EXPECT_EQ(b.buffer().len(), 8092u);
  // Served from memory: no further call.
  ASSERT_TRUE(b.read_exact(vela::MutSlice<vela::u8>(dest.data(), 8000)).is_ok());
  EXPECT_EQ(small.asked.size(), 1u);
  vela::Vec<vela::u8> rest;
  // 8100 bytes have been handed out; the result counts the 92 still buffered plus the 11808 left
  // in the source.
  ASSERT_EQ(*b.read_to_end(rest), 20000u - 8100u);
}

TEST(BufReader, ReadLineAndReadUntil) {
  // `start` is the string before the call and `after` the whole string following it, while `n`
  // counts just the appended bytes: "xone\n" has 5 bytes but n is 4. The first input is split into
  // two literals because "b" would otherwise be read as another digit of the \xFF escape.
  struct Case {
    std::string input;
    std::string start;
    bool ok;
    vela::usize n;
    std::string after;
  } cases[] = {
      {"a\xFF"
       "b\n",
       "", false, 0, ""},
      {"abc", "", true, 3, "abc"},
      {"one\ntwo\n", "x", true, 4, "xone\n"},
      {"", "keep", true, 0, "keep"},
  };
  for (const Case& c : cases) {
    io::SliceReader source(bytes(c.input));
    io::BufReader<io::SliceReader&> r(4, source);
    vela::String s = vela::String::from(vela::Str(c.start.data(), c.start.size()));
    auto n = r.read_line(s);
    ASSERT_EQ(n.is_ok(), c.ok) << c.input;
    if (c.ok) {
      EXPECT_EQ(*n, c.n);
    } else {
      EXPECT_EQ(n.error().kind(), ErrorKind::InvalidData);
    }
    // Checked for the failing case too: the rejected line must leave nothing behind in the string.
    EXPECT_EQ(text(s), c.after);
  }

  ScriptedReader interrupted("xy,z", {Step::fail(ErrorKind::Interrupted), Step::up_to(1)});
  io::BufReader<ScriptedReader&> r(interrupted);
  vela::Vec<vela::u8> v;
  // The Interrupted fill is retried. The next one delivers just "x", so the count of 3 is summed
  // over several fills.
  ASSERT_EQ(*r.read_until(',', v), 3u);
  EXPECT_EQ(text(v.as_slice()), "xy,");
  // The delimiter as the very first byte available.
  io::SliceReader comma(bytes(",rest"));
  io::BufReader<io::SliceReader&> c(comma);
  vela::Vec<vela::u8> one;
  // A match at offset 0 consumes 1 byte, the delimiter itself, and must not be taken for "not
  // found".
  EXPECT_EQ(*c.read_until(',', one), 1u);
  // Skips "res", delimiter included, and leaves "t" unread in the buffer.
  EXPECT_EQ(*c.skip_until('s'), 3u);
  EXPECT_EQ(text(c.buffer()), "t");
}

TEST(BufReader, ReadToStringChecksTheNewBytesAndFillErrorsLeaveItEmpty) {
  io::SliceReader bad(bytes("\xA9 tail"));
  io::BufReader<io::SliceReader&> r(bad);
  vela::String s = vela::String::from("x");
  // \xA9 is a UTF-8 continuation byte and cannot begin a character. As `s` is not empty, the bytes
  // are checked in a separate vector and "x" is never touched.
  EXPECT_EQ(r.read_to_string(s).error().kind(), ErrorKind::InvalidData);
  EXPECT_EQ(text(s), "x");

  io::SliceReader good(bytes("caf\xC3\xA9"));
  io::BufReader<io::SliceReader&> g(good);
  vela::String e;
  ASSERT_EQ(*g.read_to_string(e), 5u);
  EXPECT_EQ(text(e), "caf\xC3\xA9");

  ScriptedReader failing("data", {Step::fail(ErrorKind::ConnectionReset)});
  io::BufReader<ScriptedReader&> f(failing);
  // fill_buf makes a single read and returns its error. The buffer stays empty, so the next call
  // reads the source again.
  EXPECT_EQ(f.fill_buf().error().kind(), ErrorKind::ConnectionReset);
  EXPECT_TRUE(f.buffer().is_empty());
  ASSERT_EQ(text(*f.fill_buf()), "data");
  // consume stops at the end of the buffered data: 100 is cut to the 4 bytes present.
  f.consume(100);
  EXPECT_TRUE(f.buffer().is_empty());
}

TEST(BufReader, BackshiftMovesTheUnreadBytesToTheFront) {
  auto buf = io::buffered::bufreader::buffer::Buffer::with_capacity(8);
  io::SliceReader again(bytes("abcdefgh"));
  ASSERT_TRUE(buf.fill_buf(again).is_ok());
  buf.consume(3);
  // With pos 3 and filled 8, the 5 unread bytes move to offset 0 and filled becomes 5.
  buf.backshift();
  EXPECT_EQ(buf.pos(), 0u);
  EXPECT_EQ(buf.filled(), 5u);
  EXPECT_EQ(text(buf.buffer()), "defgh");
  // Backshift does not lower this mark: all 8 bytes have been written once, so a later fill need
  // not zero them.
  EXPECT_EQ(buf.initialized(), 8u);
}

}  // namespace
