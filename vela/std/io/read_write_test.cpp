// The default Read and Write algorithms over scripted streams: sizing of read_to_end, the
// retry and end-of-input rules of the loops, vectored advancing, and formatted writing.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"
#include "vela/format.h"
#include "vela/std/io/buf_read.h"
#include "vela/std/io/impls.h"
#include "vela/std/io/pipe.h"
#include "vela/std/io/read.h"
#include "vela/std/io/util.h"
#include "vela/std/io/write.h"
#include "vela/std/io/write_fmt.h"

namespace {

namespace io = vela::std::io;
using io::ErrorKind;
using vela::Vec;
using vela::test::io::bytes;
using vela::test::io::debug;
using vela::test::io::RecordingWriter;
using vela::test::io::ScriptedReader;
using vela::test::io::Step;
using vela::test::io::text;

TEST(ReadToEnd, EmptyPipeAllocatesNothing) {
  auto p = io::pipe();
  ASSERT_TRUE(p.is_ok());
  { io::PipeWriter closed = std::move(p->writer); }
  Vec<vela::u8> v;
  // The only writer end is closed by now, so this read meets the end of input; with a writer still
  // open and no data it would block.
  auto n = p->reader.read_to_end(v);
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(*n, 0u);
  EXPECT_EQ(v.capacity(), 0u);
}

TEST(ReadToEnd, HintCapsEachReadWhileNoHintGrowsThem) {
  std::string data(100000, 'x');
  ScriptedReader hinted(data);
  Vec<vela::u8> a;
  // A hint of 100 skips the probe before the loop. The 32-byte request comes from the check inside
  // it, where length, capacity and starting capacity are all 0.
  ASSERT_EQ(*io::default_read_to_end(hinted, a, vela::Some(vela::usize{100})), data.size());
  // The first read is the 32-byte probe into an empty vector; after that 100 + 1024 rounded up
  // to 8192 is the largest read, and it is reached.
  EXPECT_EQ(hinted.asked.front(), io::PROBE_SIZE);
  EXPECT_EQ(*std::max_element(hinted.asked.begin(), hinted.asked.end()), 8192u);

  ScriptedReader unhinted(data);
  Vec<vela::u8> b;
  ASSERT_EQ(*io::default_read_to_end(unhinted, b, vela::None), data.size());
  // Without a hint the cap starts at 8192 and doubles to 16384 once a read of that size is filled,
  // so later requests can pass 8192 when the spare capacity allows.
  EXPECT_GT(*std::max_element(unhinted.asked.begin(), unhinted.asked.end()), 8192u);
  EXPECT_EQ(text(b.as_slice()), data);
}

TEST(ReadToEnd, ExactlySizedVectorEndsWithAProbeAndKeepsItsCapacity) {
  std::string data(8192, 'y');
  ScriptedReader r(data);
  // With 8192 bytes spare there is no probe up front. The first read fills the vector, and since
  // its capacity is still the starting one, a stack probe looks for the end before anything is
  // reserved.
  Vec<vela::u8> v = Vec<vela::u8>::with_capacity(8192);
  ASSERT_EQ(*r.read_to_end(v), 8192u);
  EXPECT_EQ(r.asked, (std::vector<vela::usize>{8192, io::PROBE_SIZE}));
  EXPECT_EQ(v.capacity(), 8192u);
}

TEST(ReadToEnd, InterruptionsAreRetriedAndDataBeforeAnErrorStays) {
  ScriptedReader r("abcdefgh", {Step::up_to(3), Step::fail(ErrorKind::Interrupted), Step::up_to(2),
                                Step::fail(ErrorKind::ConnectionReset)});
  Vec<vela::u8> v;
  // The probe takes "abc", then the loop's read is repeated after the interruption and takes "de".
  // The length is updated before the error is returned, which is why those five bytes survive.
  auto n = r.read_to_end(v);
  ASSERT_TRUE(n.is_err());
  EXPECT_EQ(n.error().kind(), ErrorKind::ConnectionReset);
  EXPECT_EQ(text(v.as_slice()), "abcde");
}

TEST(ReadToString, InvalidUtf8LeavesTheStringAsItWas) {
  // Each case appends the invalid byte 0xFF; they differ in whether the read itself ends well or
  // with an error.
  struct Case {
    std::string data;
    std::deque<Step> script;
    ErrorKind kind;
  } cases[] = {
      {"ok \xFF", {}, ErrorKind::InvalidData},
      // The read's own error wins over the validation error.
      {"ok \xFF", {Step::up_to(4), Step::fail(ErrorKind::BrokenPipe)}, ErrorKind::BrokenPipe},
  };
  for (Case& c : cases) {
    ScriptedReader r(c.data, c.script);
    vela::String s = vela::String::from("kept");
    auto n = r.read_to_string(s);
    ASSERT_TRUE(n.is_err());
    EXPECT_EQ(n.error().kind(), c.kind);
    // The guard in append_to_string truncates back to the 4 bytes of "kept". Only invalid text is
    // rolled back: valid UTF-8 read before an error would stay in the string.
    EXPECT_EQ(text(s), "kept");
  }
  ScriptedReader good("t\xC3\xA9xt");
  vela::String s = vela::String::from("a ");
  // The count is in appended bytes, not characters: t, the two bytes C3 A9, x and t make 5, and
  // the 2 bytes already in the string are left out.
  EXPECT_EQ(*good.read_to_string(s), 5u);
  EXPECT_EQ(text(s), "a t\xC3\xA9xt");
  EXPECT_EQ(debug(io::Error::from_static_message(io::error::INVALID_UTF8)),
            "Error { kind: InvalidData, message: \"stream did not contain valid UTF-8\" }");
}

TEST(ReadExact, FillsOrReportsUnexpectedEof) {
  char buf[6];
  // The reads deliver "a", then an interruption, then "bc"; with the script used up, the remaining
  // "def" follows. Each success moves the target past what was read.
  ScriptedReader r("abcdef", {Step::up_to(1), Step::fail(ErrorKind::Interrupted), Step::up_to(2)});
  ASSERT_TRUE(r.read_exact(vela::MutSlice<vela::u8>(reinterpret_cast<vela::u8*>(buf), 6)).is_ok());
  EXPECT_EQ(std::string(buf, 6), "abcdef");

  // Three bytes arrive, then a read returns 0 while three are still wanted, which ends the loop
  // with UnexpectedEof.
  ScriptedReader short_source("abc");
  auto e = short_source.read_exact(vela::MutSlice<vela::u8>(reinterpret_cast<vela::u8*>(buf), 6));
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(e.error().kind(), ErrorKind::UnexpectedEof);
  EXPECT_EQ(vela::test::io::display(e.error()), "failed to fill whole buffer");

  // An error other than Interrupted is returned at once with its own kind, not turned into
  // UnexpectedEof.
  ScriptedReader failing("abc", {Step::fail(ErrorKind::TimedOut)});
  EXPECT_EQ(failing.read_exact(vela::MutSlice<vela::u8>(reinterpret_cast<vela::u8*>(buf), 2))
                .error()
                .kind(),
            ErrorKind::TimedOut);
}

TEST(WriteAll, RetriesInterruptionsAndReportsWriteZero) {
  // After 2 bytes are accepted the rest is "llo". The interrupted call consumes nothing, so the
  // same rest is offered again before the next byte is taken.
  RecordingWriter w({Step::up_to(2), Step::fail(ErrorKind::Interrupted), Step::up_to(1)});
  ASSERT_TRUE(w.write_all(bytes("hello")).is_ok());
  EXPECT_EQ(w.accepted, "hello");
  EXPECT_EQ(w.calls,
            (std::vector<std::string>{"write(hello)", "write(llo)", "write(llo)", "write(lo)"}));

  // Accepting 0 bytes of a non-empty buffer counts as an error, since retrying a writer that makes
  // no progress might never end. The byte accepted earlier stays written.
  RecordingWriter full({Step::up_to(1), Step::up_to(0)});
  auto e = full.write_all(bytes("abc"));
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(e.error().kind(), ErrorKind::WriteZero);
  EXPECT_EQ(vela::test::io::display(e.error()), "failed to write whole buffer");
  EXPECT_EQ(full.accepted, "a");

  RecordingWriter broken({Step::fail(ErrorKind::BrokenPipe)});
  EXPECT_EQ(broken.write_all(bytes("x")).error().kind(), ErrorKind::BrokenPipe);
}

TEST(WriteAllVectored, AdvancesAcrossSlicesAndSkipsEmptyOnes) {
  RecordingWriter none;
  // A list holding only empty slices must finish without calling the writer, or its result of 0
  // bytes could be mistaken for WriteZero.
  io::IoSlice empties[3] = {io::IoSlice(bytes("")), io::IoSlice(bytes("")), io::IoSlice(bytes(""))};
  ASSERT_TRUE(none.write_all_vectored(vela::MutSlice<io::IoSlice>(empties, 3)).is_ok());
  EXPECT_TRUE(none.calls.empty());

  // Accepting 3 bytes uses up "ab" and one byte of "cde", leaving "de". The interruption leaves
  // the list alone, and the next 2 bytes drop "de" entirely so that only "f" remains.
  RecordingWriter w({Step::up_to(3), Step::fail(ErrorKind::Interrupted), Step::up_to(2)});
  io::IoSlice parts[4] = {io::IoSlice(bytes("")), io::IoSlice(bytes("ab")),
                          io::IoSlice(bytes("cde")), io::IoSlice(bytes("f"))};
  // The list is advanced in place, so the entries of parts may be shortened afterwards and should
  // not be reused as the original text.
  ASSERT_TRUE(w.write_all_vectored(vela::MutSlice<io::IoSlice>(parts, 4)).is_ok());
  EXPECT_EQ(w.accepted, "abcdef");
  EXPECT_EQ(w.calls, (std::vector<std::string>{"writev(ab|cde|f)", "writev(de|f)", "writev(de|f)",
                                               "writev(f)"}));

  RecordingWriter zero({Step::up_to(0)});
  io::IoSlice one[1] = {io::IoSlice(bytes("x"))};
  EXPECT_EQ(zero.write_all_vectored(vela::MutSlice<io::IoSlice>(one, 1)).error().kind(),
            ErrorKind::WriteZero);
}

TEST(WriteAllVectored, AdvancingPastTheEndPanics) {
  io::IoSlice parts[2] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("c"))};
  EXPECT_EQ(vela::test::io::panic_message([&] {
              vela::MutSlice<io::IoSlice> list(parts, 2);
              // The slices hold 2 + 1 bytes, so advancing by 4 drops both and leaves 1 byte over
              // with no slice to take it from.
              io::advance_slices(list, 4);
            }),
            "advancing io slices beyond their length");
  // The failed call above dropped whole slices from its list without shortening them, so parts[0]
  // still has 2 bytes and advancing it by 3 is past its end.
  EXPECT_EQ(vela::test::io::panic_message([&] { parts[0].advance(3); }),
            "advancing IoSlice beyond its length");
}

// A Display that reports an error although its sink did not.
struct Broken {};
// A Display that ignores its sink's error and reports success.
struct Swallowing {};

}  // namespace

namespace vela::core::fmt {
// A specialization of Display has to be declared in a namespace enclosing the template, so the
// unnamed namespace is closed here and reopened afterwards.
template <>
struct Display<Broken> {
  static Result fmt(const Broken&, Formatter&) { return err(); }
};
template <>
struct Display<Swallowing> {
  static Result fmt(const Swallowing&, Formatter& f) {
    (void)f.write_str("lost");
    return ok();
  }
};
}  // namespace vela::core::fmt

namespace {

TEST(WriteFmt, TextGoesThroughWriteAllAndTheFirstIoErrorIsTheResult) {
  // The first write accepts only 2 bytes; the full text still arrives because the rest is offered
  // again.
  RecordingWriter w({Step::up_to(2)});
  ASSERT_TRUE(vela::write(w, "{}-{}", 12, "ab").is_ok());
  EXPECT_EQ(w.accepted, "12-ab");

  // One byte of "12345" is accepted before the pipe breaks. The result carries that I/O error, and
  // the "6" of the second argument is not written.
  RecordingWriter failing({Step::up_to(1), Step::fail(ErrorKind::BrokenPipe)});
  auto e = vela::write(failing, "{}{}", 12345, 6);
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(e.error().kind(), ErrorKind::BrokenPipe);
  EXPECT_EQ(failing.accepted, "1");

  // An I/O error that a formatting implementation swallowed does not make the result an error.
  RecordingWriter swallowed({Step::fail(ErrorKind::BrokenPipe)});
  EXPECT_TRUE(vela::write(swallowed, "{}", Swallowing{}).is_ok());

  // This writer has no scripted failure, so there is no I/O error to return when the formatter
  // reports one, and the mismatch panics.
  EXPECT_EQ(vela::test::io::panic_message([] {
              RecordingWriter fine;
              (void)vela::write(fine, "{}", Broken{});
            }),
            "a formatting trait implementation returned an error when the underlying stream did "
            "not");
}

TEST(Adapters, TakeChainBytesAndTheMemoryStreams) {
  ScriptedReader a("abc"), b("de");
  // The chain holds references, so a and b must outlive it. It moves on to b when a returns 0 for
  // a non-empty buffer.
  auto chained = a.chain(b);
  Vec<vela::u8> all;
  ASSERT_EQ(*chained.read_to_end(all), 5u);
  EXPECT_EQ(text(all.as_slice()), "abcde");

  io::SliceReader source(bytes("0123456789"));
  // The limit also caps the size of each request, so the source is not read beyond 4 bytes. At
  // limit 0, Take reports the end without asking the source, which leaves "456789" for later
  // reads.
  auto first = source.take(4);
  Vec<vela::u8> head;
  ASSERT_EQ(*first.read_to_end(head), 4u);
  EXPECT_EQ(text(head.as_slice()), "0123");
  EXPECT_EQ(text(source.remaining()), "456789");
  auto each = source.bytes();
  std::string seen;
  while (true) {
    auto c = each.next();
    if (c.is_none()) break;
    // The outer dereference layer is the Option, the inner one the Result; an error would also
    // arrive as a present value, so only none marks the end.
    seen += static_cast<char>(**c);
  }
  EXPECT_EQ(seen, "456789");

  Vec<vela::u8> sink;
  io::VecWriter w(sink);
  io::IoSlice parts[2] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("cd"))};
  // Both slices are consumed in one call, 2 + 2 bytes, whereas the default read_vectored on the
  // reading side stops at the first non-empty buffer.
  EXPECT_EQ(*w.write_vectored(vela::Slice<io::IoSlice>(parts, 2)), 4u);
  EXPECT_EQ(text(sink.as_slice()), "abcd");

  char buf[5];
  auto r = io::repeat('z');
  ASSERT_TRUE(r.read_exact(vela::MutSlice<vela::u8>(reinterpret_cast<vela::u8*>(buf), 5)).is_ok());
  EXPECT_EQ(std::string(buf, 5), "zzzzz");
  EXPECT_EQ(debug(r), "Repeat { .. }");
}

TEST(BufReadDefaults, LinesAndSplitOverASlice) {
  // The input covers a "\r\n" ending, whose "\r" is removed as well, an empty line, which is kept,
  // and a last line without a terminator.
  io::SliceReader r(bytes("one\r\ntwo\n\nlast"));
  auto lines = r.lines();
  std::vector<std::string> got;
  while (true) {
    auto l = lines.next();
    if (l.is_none()) break;
    got.push_back(text(**l));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "", "last"}));

  // Two adjacent delimiters give an empty piece, and the text after the last comma is returned
  // although no delimiter follows it.
  io::SliceReader s(bytes("a,b,,c"));
  auto parts = s.split(',');
  got.clear();
  while (true) {
    auto p = parts.next();
    if (p.is_none()) break;
    got.push_back(text((**p).as_slice()));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "", "c"}));
}

}  // namespace
