// Exit statuses from raw wait statuses: the queries, the text forms with the signal names, and
// the error form.
#include "vela/std/process/exit_status.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"

namespace {

using vela::std::process::ExitCode;
using vela::std::process::ExitStatus;
using vela::std::process::ExitStatusError;
using vela::test::io::debug;
using vela::test::io::display;

// A raw wait status with the expected answer of each query. -1 can stand for none because exit
// codes and signal numbers are not negative.
struct StatusCase {
  int raw;
  const char* text;
  int code;     // -1: none
  int signal;   // -1: none
  int stopped;  // -1: none
  bool core;
  bool continued;
};

TEST(ExitStatus, QueriesAndTextOfRawStatuses) {
  // An exit code sits in bits 8 to 15, and a terminating signal in the low seven bits with 0x80 as
  // the core dump flag, so 11 | 0x80 is signal 11 with a dump. A low byte of 0x7F marks a stop
  // with the signal above it: 0x137F gives 0x13, which is 19. Signal 40 has no name, so only its
  // number is printed.
  const StatusCase cases[] = {
      {0, "exit status: 0", 0, -1, -1, false, false},
      {1 << 8, "exit status: 1", 1, -1, -1, false, false},
      {255 << 8, "exit status: 255", 255, -1, -1, false, false},
      {9, "signal: 9 (SIGKILL)", -1, 9, -1, false, false},
      {11 | 0x80, "signal: 11 (SIGSEGV) (core dumped)", -1, 11, -1, true, false},
      {40, "signal: 40", -1, 40, -1, false, false},
      {31, "signal: 31 (SIGSYS)", -1, 31, -1, false, false},
      {0x137F, "stopped (not terminated) by signal: 19 (SIGSTOP)", -1, -1, 19, false, false},
      {0xFFFF, "continued (WIFCONTINUED)", -1, -1, -1, false, true},
      // Low seven bits all set without the stop pattern: none of the forms.
      {0xFF, "unrecognised wait status: 255 0xff", -1, -1, -1, false, false},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.text);
    ExitStatus s = ExitStatus::from_raw(c.raw);
    EXPECT_EQ(display(s), c.text);
    EXPECT_EQ(s.into_raw(), c.raw);
    EXPECT_EQ(s.code().unwrap_or(-1), c.code);
    EXPECT_EQ(s.signal().unwrap_or(-1), c.signal);
    EXPECT_EQ(s.stopped_signal().unwrap_or(-1), c.stopped);
    EXPECT_EQ(s.core_dumped(), c.core);
    EXPECT_EQ(s.continued(), c.continued);
    // Only a raw status of zero is success; a signal, a stop or a continue counts as failure too.
    EXPECT_EQ(s.success(), c.raw == 0);
    EXPECT_EQ(s.exit_ok().is_ok(), c.raw == 0);
    // exit_ok holds an error only for a nonzero status, so the error is read only here.
    if (c.raw != 0) {
      ExitStatusError e = s.exit_ok().error();
      EXPECT_EQ(display(e), std::string("process exited unsuccessfully: ") + c.text);
      EXPECT_EQ(e.into_status(), s);
      EXPECT_EQ(e.code().unwrap_or(-1), c.code);
      auto nonzero = e.code_nonzero();
      // Statuses without an exit code, such as signal 9, give none here as well, and both sides
      // are -1.
      EXPECT_EQ(nonzero.is_some() ? nonzero->get() : -1, c.code);
    }
  }
}

TEST(ExitStatus, DebugForms) {
  // 256 is exit code 1 shifted up by eight bits; the text shows the raw status, not the code.
  EXPECT_EQ(debug(ExitStatus::from_raw(256)), "ExitStatus(unix_wait_status(256))");
  EXPECT_EQ(debug(ExitStatusError::from_raw(9)), "ExitStatusError(unix_wait_status(9))");
  EXPECT_EQ(debug(ExitCode(1)), "ExitCode(unix_exit_status(1))");
  // Zero means success, so making an error from it must panic.
  EXPECT_EQ(vela::test::io::panic_message([] { (void)ExitStatusError::from_raw(0); }),
            "<ExitStatusError as ExitStatusExt>::from_raw(0) but zero is not an error");
}

}  // namespace
