// Fault injection under the I/O loops: tp_fault_io runs each scenario with the shim preloaded,
// which makes read, write, readv, writev, copy_file_range and splice return EINTR, short counts,
// EAGAIN, ENOSPC, EIO and ENOSYS on a schedule. Every line says the bytes arrived exactly once
// and in order, or that the error was reported with an exact prefix delivered.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/fault/preload.h"
#include "tests/harness/harness.h"
#include "tests/io/test_util.h"

namespace {

// Runs one scenario in a child process, handing it a temporary directory that outlives the run
// because `dir` is destroyed only after the return value is built. The launch sets no VELA_FAULT;
// the shim is merely preloaded here.
vela::test::Outcome run_with_shim(const std::string& scenario) {
  vela::test::io::TempDir dir;
  vela::test::Launch l;
  l.program = "fault_io";
  l.args = {scenario, dir.path()};
  l.timeout_seconds = 120;
  return vela::test::run(vela::test::with_fault_shim(l));
}

// `name` is both the program's argument and the suffix of the test's name, so it must stay unique
// and use only letters, digits and underscores.
struct Scenario {
  const char* name;
  const char* expected;
};

class FaultIo : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultIo, EveryByteOnceInOrderOrTheErrorReported) {
  // The skip macro returns from the function it stands in, so it belongs in the test body and not
  // in run_with_shim.
  VELA_SKIP_WITHOUT_SHIM();
  auto o = run_with_shim(GetParam().name);
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out, GetParam().expected);
}

// Prefix lengths follow from the plans: `short*3,eagain` lets three one-byte reads through before
// the error, giving 3 bytes, and `short:10*3,eio` gives 30. In copy_probe the second copy adds no
// copy_file_range call to the count of 2. Likewise `enosys*` allows one splice call, and the copy
// after that refusal makes none.
INSTANTIATE_TEST_SUITE_P(
    Shim, FaultIo,
    ::testing::Values(
        Scenario{"read_to_end",
                 "read_to_end cycle:eintr,short,pass: 1048576 bytes intact\n"
                 "read_to_end short*3,eagain: WouldBlock, prefix of 3 bytes\n"},
        Scenario{"read_exact",
                 "read_exact cycle:short:7,eintr: intact\n"
                 "read_exact short:10*3,eio: Uncategorized, prefix of 30 bytes\n"},
        Scenario{"write_all",
                 "write_all pipe: ok, intact\n"
                 "write_all file: StorageFull, prefix of 5 bytes\n"},
        Scenario{"write_all_vectored",
                 "write_all_vectored cycle:short:3,eintr,pass,short:1000: intact\n"
                 "write_all_vectored short*4,enospc: StorageFull, prefix of 4 bytes\n"},
        Scenario{"bufwriter",
                 "bufwriter: ok, intact\n"
                 "bufwriter enospc: StorageFull, 5000 left buffered, prefix of 1000 bytes\n"
                 "bufwriter after: ok, intact\n"},
        Scenario{"linewriter",
                 "linewriter: ok, intact\n"
                 "linewriter enospc: StorageFull, prefix of 190 bytes\n"},
        Scenario{"copy_files",
                 "copy_file_range cycle:short:4096,eintr,pass: intact, faults injected: yes\n"
                 "copy_file_range short:1000*3,enospc: StorageFull, prefix of 3000 bytes\n"},
        Scenario{"copy_probe",
                 "copy 1: intact, copy_file_range calls so far: 2\n"
                 "copy 2: intact, copy_file_range calls so far: 2\n"},
        Scenario{"splice",
                 "splice cycle:short:999,eintr,pass: intact, splice calls: many\n"
                 "splice short:500*2,eagain: WouldBlock, prefix of 1000 bytes\n"
                 "splice enosys*: intact, splice calls: 1\n"
                 "splice after refusal: intact, splice calls: 0\n"}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The lines under test go to stdout and the program's report to stderr, so each stream can be
// compared whole.
TEST(FaultIoPrintln, LinesArriveOnceInOrderThroughInterruptionsAndShortWrites) {
  VELA_SKIP_WITHOUT_SHIM();
  auto o = run_with_shim("println");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  std::string want;
  for (int i = 0; i < 2000; ++i) want += "line " + std::to_string(i) + " of the text\n";
  EXPECT_EQ(o.out, want);
  // Without this check the test would also pass if no fault had been injected.
  EXPECT_EQ(o.err, "println: faults injected: yes\n");
}

// Status 0 is expected despite the panic, because the program reports it on stderr as "println
// panicked" and ends normally.
TEST(FaultIoPrintln, OutOfSpaceIsAPanicAfterAnExactPrefix) {
  VELA_SKIP_WITHOUT_SHIM();
  auto o = run_with_shim("println_enospc");
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  // These are the first 15 bytes of the 19-byte first line, newline included; nothing may follow
  // them.
  EXPECT_EQ(o.out, "line 0 of the t");
  // Error 28 is ENOSPC on Linux. Its text comes from strerror, so the comparison does not depend
  // on the C library's wording.
  EXPECT_EQ(o.err, std::string("println panicked: failed printing to stdout: ") + strerror(28) +
                       " (os error 28)\n");
}

}  // namespace
