// Whole-process panics: the exact report texts, aborts and exit statuses.
#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"
#include "vela/unwind/terminate.h"

namespace {

using vela::test::Launch;
using vela::test::Outcome;

// Whole-output comparisons below place this text after the first report only, so printing it a
// second time fails them.
const std::string NOTE =
    "note: run with `VELA_BACKTRACE=1` environment variable to display a backtrace\n";

Outcome run_scenario(const std::string& scenario,
                     std::map<std::string, std::optional<std::string>> env = {}) {
  Launch launch;
  launch.program = "panic_report";
  launch.args = {scenario};
  launch.env = std::move(env);
  // Added only when the caller gave no entry, so a value passed by a test is kept and the other
  // scenarios run with the variable explicitly without a value.
  if (!launch.env.count("VELA_BACKTRACE")) launch.env["VELA_BACKTRACE"] = std::nullopt;
  return vela::test::run(launch);
}

// The thread id the program printed as "tid=N" on its first output line.
std::string printed_tid(const Outcome& o) {
  auto start = o.out.find("tid=");
  // A placeholder keeps the test running when the program printed no id; the comparison of reports
  // then fails and shows the output.
  if (start == std::string::npos) return "?";
  // Skips the four characters of "tid=". For "tid=42\n" start becomes 4 and the newline is at 6,
  // so two characters, "42", are returned. Without a newline the count is huge and substr stops at
  // the end of the text.
  start += 4;
  return o.out.substr(start, o.out.find('\n', start) - start);
}

std::string report(const std::string& thread, const std::string& tid, const std::string& at,
                   const std::string& message) {
  // The text opens with a newline, so a blank line precedes each report. With "main", "42",
  // "src/main.vl:3:5" and "boom" it reads "thread 'main' (42) panicked at src/main.vl:3:5:" and
  // then "boom" on its own line.
  return "\nthread '" + thread + "' (" + tid + ") panicked at " + at + ":\n" + message + "\n";
}

TEST(PanicReport, MainThreadNoteOnceThenExit101) {
  Outcome o = run_scenario("twice");
  std::string tid = printed_tid(o);
  EXPECT_TRUE(o.exited_with(101)) << vela::test::describe(o);
  EXPECT_EQ(o.err, report("main", tid, "src/main.vl:3:5", "boom") + NOTE +
                       report("main", tid, "src/main.vl:7:9", "second"));
}

TEST(PanicReport, BacktraceStyleFromEnvironment) {
  // "0" leaves the note; the short and full styles print a backtrace after each report, the
  // short one closing with its own note.
  const std::string SHORT_NOTE =
      "note: Some details are omitted, run with `VELA_BACKTRACE=full` for a verbose "
      "backtrace.\n";
  // An empty value and an unknown word such as "yes" are expected to act like "1", giving the
  // short style. Only "full" drops the closing note, and only "0" turns the backtrace off.
  struct Case {
    std::optional<std::string> value;
    bool note;
    bool full;
  } cases[] = {{"0", true, false},
               {"full", false, true},
               {"1", false, false},
               {"", false, false},
               {"yes", false, false}};
  for (const Case& c : cases) {
    Outcome o = run_scenario("twice", {{"VELA_BACKTRACE", c.value}});
    std::string tid = printed_tid(o);
    std::string first = report("main", tid, "src/main.vl:3:5", "boom");
    std::string second = report("main", tid, "src/main.vl:7:9", "second");
    if (c.note) {
      EXPECT_EQ(o.err, first + NOTE + second) << "VELA_BACKTRACE=" << *c.value;
      continue;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test. The frames that
    // follow vary and are not compared.
    EXPECT_EQ(o.err.rfind(first + "stack backtrace:\n", 0), 0u) << o.err;
    // The second report follows the first backtrace at an unknown offset, so it has to be searched
    // for.
    size_t at = o.err.find(second + "stack backtrace:\n");
    ASSERT_NE(at, std::string::npos) << o.err;
    bool short_notes = o.err.find(SHORT_NOTE) != std::string::npos;
    EXPECT_EQ(short_notes, !c.full) << "VELA_BACKTRACE=" << *c.value;
    EXPECT_EQ(o.err.find(NOTE), std::string::npos);
  }
}

TEST(PanicReport, BacktraceStyleIsCachedAndCanBeSet) {
  Outcome cached = run_scenario("style-cached", {{"VELA_BACKTRACE", "full"}});
  // Searching for "note:" covers both the general note and the one that closes a short backtrace.
  EXPECT_EQ(cached.err.find("note:"), std::string::npos) << cached.err;
  EXPECT_TRUE(cached.exited_with(101));
  // No value is given for VELA_BACKTRACE here, a setting under which the first report would carry
  // the note. Its absence shows that the program chose the style itself.
  Outcome set = run_scenario("style-set");
  EXPECT_EQ(set.err.find("note:"), std::string::npos) << set.err;
}

TEST(PanicReport, PayloadThatIsNotAString) {
  Outcome o = run_scenario("any-payload");
  // The match begins after the thread id, which differs from run to run.
  EXPECT_NE(o.err.find(") panicked at src/main.vl:3:5:\nBox<dyn Any>\n"), std::string::npos)
      << o.err;
  EXPECT_TRUE(o.exited_with(101));
}

TEST(PanicReport, AbortPaths) {
  // Only the end of the error output is compared, because the "nounwind" report begins with a
  // thread id that this table cannot know.
  struct Case {
    const char* scenario;
    std::string err_suffix;
  } cases[] = {
      {"hook-panics",
       "panicked at src/hook.vl:11:13:\nin hook\nthread panicked while processing panic. "
       "aborting.\n"},
      {"always-abort", "aborting due to panic at src/main.vl:3:5:\nboom\n"},
      {"nounwind", ":\nboom\n" + NOTE + "thread caused non-unwinding panic. aborting.\n"},
  };
  for (const Case& c : cases) {
    Outcome o = run_scenario(c.scenario);
    EXPECT_TRUE(o.killed_by(SIGABRT)) << c.scenario << ": " << vela::test::describe(o);
    // Guards the subtraction below: with output shorter than the suffix the unsigned difference
    // would wrap and substr would throw.
    ASSERT_GE(o.err.size(), c.err_suffix.size()) << c.scenario << ": " << o.err;
    EXPECT_EQ(o.err.substr(o.err.size() - c.err_suffix.size()), c.err_suffix) << c.scenario;
  }
  // Neither abort path runs the default hook's report.
  EXPECT_EQ(run_scenario("hook-panics").err,
            "panicked at src/hook.vl:11:13:\nin hook\nthread panicked while processing panic. "
            "aborting.\n");
  EXPECT_EQ(run_scenario("always-abort").err, "aborting due to panic at src/main.vl:3:5:\nboom\n");
}

TEST(PanicReport, NonUnwindingPanicReportsThenAborts) {
  Outcome o = run_scenario("nounwind");
  // Compares the whole output, including the head with the thread id that the table of abort paths
  // leaves out.
  EXPECT_EQ(o.err, report("main", printed_tid(o), "src/main.vl:3:5", "boom") + NOTE +
                       "thread caused non-unwinding panic. aborting.\n");
}

TEST(PanicReport, NoCatchPointAnywhere) {
  Outcome o = run_scenario("no-catch");
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  // The report and note come first, so the hook has already run when raising the panic fails. The
  // thread has no name and is shown as "<unnamed>".
  EXPECT_EQ(o.err, report("<unnamed>", printed_tid(o), "src/main.vl:3:5", "boom") + NOTE +
                       "fatal runtime error: failed to initiate panic, error 5, aborting\n");
}

TEST(PanicReport, MessageLongerThanTheBufferIsPrintedWhole) {
  Outcome o = run_scenario("long");
  // 6 + 700 + 3 = 709 characters. The closing "END" shows that the tail was not cut off, and the
  // note must follow it directly.
  std::string message = "long: " + std::string(700, 'x') + "END";
  EXPECT_NE(o.err.find(") panicked at src/main.vl:3:5:\n" + message + "\n" + NOTE),
            std::string::npos)
      << o.err;
}

TEST(PanicReport, AssertEqText) {
  Outcome o = run_scenario("assert-eq");
  // "right" is indented one space less than "left", which lines up the two colons.
  EXPECT_NE(o.err.find("panicked at src/main.vl:3:5:\nassertion `left == right` failed\n"
                       "  left: 1\n right: 2\n"),
            std::string::npos)
      << o.err;
}

TEST(PanicReport, PayloadDroppedExactlyOnceAfterExit101) {
  Outcome o = run_scenario("exit-101");
  EXPECT_TRUE(o.exited_with(101)) << vela::test::describe(o);
  // Comparing all of the output makes a missing "dropped" line fail as well as a repeated one.
  EXPECT_EQ(o.out, "tid=" + printed_tid(o) + "\ndropped\n");
  EXPECT_EQ(o.err, "");  // resume_unwind runs no hook
}

TEST(PanicReport, PayloadWhoseDropPanics) {
  Outcome o = run_scenario("payload-drop-panics");
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  // The abort line must be the very last output, after the report of the panic raised by the drop,
  // which is looked for separately below.
  const std::string tail = "fatal runtime error: drop of the panic payload panicked, aborting\n";
  ASSERT_GE(o.err.size(), tail.size());
  EXPECT_EQ(o.err.substr(o.err.size() - tail.size()), tail);
  EXPECT_NE(o.err.find("src/main.vl:7:9:\ndrop\n"), std::string::npos) << o.err;
}

TEST(PanicReport, ResumeUnwindPrintsNothingAndKeepsThePayload) {
  Outcome o = run_scenario("resume");
  EXPECT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out, "tid=" + printed_tid(o) + "\nsame=1\n");
  // Only the first panic's report: the resumed one is silent.
  EXPECT_EQ(o.err.find("panicked"), o.err.rfind("panicked"));
}

TEST(PanicReport, ForeignExceptionAtTheCatchPoint) {
  Outcome o = run_scenario("foreign");
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  // The whole output is this one line: no panic report or note comes before it.
  EXPECT_EQ(o.err, "fatal runtime error: Vela cannot catch foreign exceptions, aborting\n");
}

TEST(PanicReport, SwallowedPanicMustBeRethrown) {
  Outcome o = run_scenario("swallow");
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  // The report and note belong to the original panic; the fatal line is added after them when the
  // panic is not rethrown.
  EXPECT_EQ(o.err, report("main", printed_tid(o), "src/main.vl:3:5", "boom") + NOTE +
                       "fatal runtime error: Vela panics must be rethrown, aborting\n");
}

std::string terminate_site() {
  // The position is asked of the linked runtime instead of being written out here, so edits that
  // move that line do not break the expected reports.
  const vela::Location& at = vela::unwind::terminate_location();
  // The file name is copied by its length, without relying on a terminating zero. The result has
  // the "file:line:col" form that report expects.
  return std::string(at.file.data(), at.file.len()) + ":" + std::to_string(at.line) + ":" +
         std::to_string(at.col);
}

TEST(PanicReport, PanicCrossingNoexceptFunction) {
  Outcome o = run_scenario("noexcept");
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  std::string where = terminate_site();
  std::string tid = printed_tid(o);
  // The second report is a panic while panicking: a full backtrace, so no note.
  std::string head = report("main", tid, "src/main.vl:3:5", "boom") + NOTE +
                     report("main", tid, where, "panic in a function that cannot unwind") +
                     "stack backtrace:\n";
  // Only the head and the tail are compared, since the backtrace frames between them vary.
  EXPECT_EQ(o.err.rfind(head, 0), 0u) << o.err;
  const std::string tail = "thread caused non-unwinding panic. aborting.\n";
  ASSERT_GE(o.err.size(), tail.size());
  EXPECT_EQ(o.err.substr(o.err.size() - tail.size()), tail);
  // That phrase closes a short backtrace, so its absence shows that the full style was used
  // although VELA_BACKTRACE has no value.
  EXPECT_EQ(o.err.find("Some details are omitted"), std::string::npos);
}

TEST(PanicReport, DestructorPanickingDuringCleanup) {
  Outcome o = run_scenario("destructor-in-cleanup");
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  std::string tid = printed_tid(o);
  // The destructor's own panic is a panic while panicking: a full backtrace, so no note. The
  // abort that follows reports without a backtrace.
  std::string head = report("main", tid, "src/main.vl:3:5", "boom") + NOTE +
                     report("main", tid, "src/main.vl:7:9", "drop") + "stack backtrace:\n";
  EXPECT_EQ(o.err.rfind(head, 0), 0u) << o.err;
  // The abort line is joined directly to the last report, so a backtrace or a note between the two
  // would fail the comparison.
  const std::string tail =
      report("main", tid, terminate_site(), "panic in a destructor during cleanup") +
      "thread caused non-unwinding panic. aborting.\n";
  ASSERT_GE(o.err.size(), tail.size()) << o.err;
  EXPECT_EQ(o.err.substr(o.err.size() - tail.size()), tail) << o.err;
}

}  // namespace
