// The standard streams, observed from outside the process: exact bytes on descriptors 1 and 2,
// exit statuses, closed descriptors, capture, and what happens to buffered output at exit.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

using vela::test::describe;
using vela::test::Launch;
using vela::test::Outcome;

// Runs the helper program with the scenario's name as its only argument, feeding `input` to its
// standard input. Tests that need further environment settings build their own Launch.
Outcome run(const std::string& scenario, const std::string& input = "") {
  Launch l;
  l.program = "stdio";
  l.args = {scenario};
  l.stdin_data = input;
  l.env["VELA_BACKTRACE"] = std::nullopt;
  return vela::test::run(l);
}

TEST(Stdio, ClosedDescriptorsAreNotErrors) {
  // With descriptor 1 closed, the scenario reports its results on standard error.
  Outcome out = run("closed_stdout");
  ASSERT_TRUE(out.exited_with(0)) << describe(out);
  EXPECT_EQ(out.out, "");
  // Every slice counts as written, also those past the 1024 one call passes on.
  EXPECT_EQ(out.err, "closed stdout: write_vectored 1500, flush ok\n");

  // Input is supplied, yet each read behaves as at end of file. Reading exactly nothing still
  // succeeds, because it needs no bytes.
  Outcome in = run("closed_stdin", "never read");
  ASSERT_TRUE(in.exited_with(0)) << describe(in);
  EXPECT_EQ(in.out,
            "read_line: 0\n"
            "read_exact: Err(Error { kind: UnexpectedEof, message: \"failed to fill whole "
            "buffer\" })\n"
            "read_exact of nothing: Ok(())\n"
            "read_to_end: 0\n");
}

TEST(Stdio, ReadLineKeepsValidLinesAndRejectsInvalidOnes) {
  // Each line is appended to a string that already holds "old:", while the count covers the new
  // bytes alone: 4 for "one\n", 5 for "two\r\n". The invalid line leaves the string as it was but
  // is consumed, so the next call returns "last".
  Outcome o = run("stdin_lines", "one\ntwo\r\nbad \xFF\nlast");
  ASSERT_TRUE(o.exited_with(0)) << describe(o);
  EXPECT_EQ(o.out,
            "ok 4 \"old:one\\n\"\n"
            "ok 5 \"old:two\\r\\n\"\n"
            "err InvalidData \"old:\"\n"
            "ok 4 \"old:last\"\n");
  // Unlike read_line, the iterator strips both "\n" and "\r\n". It keeps the empty line and yields
  // the last one although no newline ends it.
  Outcome lines = run("lines_iterator", "one\ntwo\r\n\nlast");
  ASSERT_TRUE(lines.exited_with(0)) << describe(lines);
  EXPECT_EQ(lines.out, "[one]\n[two]\n[]\n[last]\n");
}

TEST(Stdio, OnePrintBufferedAndOneLineMakeASingleWrite) {
#if defined(VELA_SANITIZED)
  GTEST_SKIP() << "the sanitizer runtime must be preloaded first";
#endif
  Launch l;
  l.program = "stdio";
  l.args = {"one_write"};
  // The preloaded library supplies the write count checked below; the text on descriptor 1 would
  // look the same whether it came in one write or several.
  l.env["LD_PRELOAD"] = std::string(VELA_TEST_PROGRAM_DIR) + "/libvela_fault.so";
  Outcome o = vela::test::run(l);
  ASSERT_TRUE(o.exited_with(0)) << describe(o);
  EXPECT_EQ(o.out, "ab\n");
  EXPECT_EQ(o.err, "writes to descriptor 1: 1\n");
}

TEST(Stdio, CaptureTakesPrintsAndReportsButNotNestedPrints) {
  Outcome o = run("capture");
  ASSERT_TRUE(o.exited_with(0)) << describe(o);
  // "b" was printed from inside the captured print's formatting: it reached descriptor 1.
  EXPECT_EQ(o.out,
            "bprevious: false, returned: true\n"
            "sink starts: \"captured \\nerror text captured too\\n\"\n"
            "report in sink: true\n");
  // The panic report went into the sink, so nothing may be left on standard error.
  EXPECT_EQ(o.err, "");
}

TEST(Stdio, APanicDuringACapturedPrintPutsThePoisonedSinkBack) {
  Outcome o = run("capture_panic");
  ASSERT_TRUE(o.exited_with(0)) << describe(o);
  EXPECT_EQ(o.out, "caught: true, poisoned: true, sink: \"a after\\n\"\n");
  // While the sink was out of its slot, the panic report went to standard error.
  EXPECT_NE(o.err.find("panicked at"), std::string::npos) << o.err;
  // Searched for as a fragment, because the source location before the colon is not fixed here.
  EXPECT_NE(o.err.find(":\ndisplay broke\n"), std::string::npos) << o.err;
}

TEST(Stdio, APrintInsideFormattingLandsBetweenThePieces) {
  Outcome o = run("nested_order");
  ASSERT_TRUE(o.exited_with(0)) << describe(o);
  // The nested print comes out where formatting reached it, between the pieces around it, and not
  // before or after the whole line.
  EXPECT_EQ(o.out, "a b c\nheld and printed\n");
}

TEST(Stdio, ExitFlushesBufferedOutputUnlessAnotherThreadHoldsTheLock) {
  // None of these texts ends in a newline, so line buffering alone would not send them out; they
  // depend on the flush at exit.
  Outcome ret = run("exit_flush");
  ASSERT_TRUE(ret.exited_with(0)) << describe(ret);
  EXPECT_EQ(ret.out, "no newline at exit");
  Outcome ex = run("process_exit");
  ASSERT_TRUE(ex.exited_with(3)) << describe(ex);
  EXPECT_EQ(ex.out, "via process::exit");
  Outcome locked = run("exit_locked");
  // Checked first so that a hang on the held lock shows as a timeout. Exit gives up on the
  // buffered text instead of waiting, hence the empty output.
  ASSERT_FALSE(locked.timed_out);
  ASSERT_TRUE(locked.exited_with(0)) << describe(locked);
  EXPECT_EQ(locked.out, "");
}

TEST(Stdio, AFailedPrintPanicsWithTheStreamAndTheError) {
  Outcome o = run("print_failure");
  // 101 is the exit status of a panic that leaves main. Error 32 is EPIPE on Linux, and its
  // wording is taken from strerror so that the test follows the C library's text.
  ASSERT_TRUE(o.exited_with(101)) << describe(o);
  EXPECT_NE(
      o.err.find(std::string(":\nfailed printing to stdout: ") + strerror(32) + " (os error 32)\n"),
      std::string::npos)
      << o.err;
}

TEST(Stdio, ClearingACaptureThatWasNeverUsedTouchesNoThreadLocalStorage) {
  Outcome o = run("no_slot_without_capture");
  ASSERT_TRUE(o.exited_with(0)) << describe(o);
  // The counts show that clearing alone registers nothing, while installing a sink does.
  EXPECT_EQ(o.err, "clear: none, registrations 0; install: registrations more, used true\n");
}

TEST(Stdio, HandlesDebugAsNonExhaustiveStructs) {
  Outcome o = run("debug_handles");
  ASSERT_TRUE(o.exited_with(0)) << describe(o);
  EXPECT_EQ(o.out,
            "Stdin { .. } Stdout { .. } Stderr { .. }\n"
            "StdinLock { .. } StderrLock { .. }\n"
            "StdoutLock { .. }\n");
}

}  // namespace

namespace {

TEST(Stdio, CopyFromStandardInputToStandardOutputKeepsTheOrder) {
  std::string rest;
  // A newline follows every tenth number, and the last, 19999, ends in a space, so the input stops
  // in the middle of a line. The text is 108890 bytes long.
  for (int i = 0; i < 20000; ++i) rest += std::to_string(i) + (i % 10 ? " " : "\n");
  Outcome o = run("copy_through", "first\n" + rest);
  ASSERT_TRUE(o.exited_with(0)) << describe(o);
  // Input read ahead along with the first line has to come out before what is still in the
  // descriptor, and after the text already printed. A copy that went straight to the descriptors
  // would lose or reorder it.
  EXPECT_EQ(o.out, "got first\nrest: " + rest);
  // The count leaves out "first\n", which was consumed before the copy began.
  EXPECT_EQ(o.err, "copied " + std::to_string(rest.size()) + "\n");
}

}  // namespace
