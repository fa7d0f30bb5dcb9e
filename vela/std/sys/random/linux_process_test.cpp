// The random source's rules, one fresh process per scenario (tests/programs/random.cpp): the
// fault shim makes getrandom, open, poll and read fail on a schedule and traces every call, so
// each expectation is the exact sequence of system calls; the seccomp scenarios have the
// kernel itself refuse getrandom.
#include <errno.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/fault/preload.h"
#include "tests/harness/harness.h"

namespace {

vela::test::Outcome run_random(std::vector<std::string> args, bool shim) {
  vela::test::Launch l;
  l.program = "random";
  l.args = std::move(args);
  return vela::test::run(shim ? vela::test::with_fault_shim(l) : l);
}

struct Scenario {
  const char* name;
  const char* trace;
};

class RandomSource : public ::testing::TestWithParam<Scenario> {};

TEST_P(RandomSource, MakesExactlyTheseCalls) {
  VELA_SKIP_WITHOUT_SHIM();
  auto o = run_random({GetParam().name}, true);
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out, GetParam().trace);
}

INSTANTIATE_TEST_SUITE_P(
    Shim, RandomSource,
    ::testing::Values(
        // Nothing at all for empty requests, in either mode or through the front end.
        Scenario{"zero_length",
                 "after empty requests:\n"
                 "after one byte:\n"
                 "getrandom(1,0)=1\n"},
        // EPERM once: the device from then on, for every mode and every thread; the secure
        // request waits for the pool (once) before reading.
        Scenario{"eperm",
                 "getrandom(16,4)=-EPERM\n"
                 "open(/dev/urandom,cloexec)=fd\n"
                 "read(16)=16\n"
                 "read(16)=16\n"
                 "open(/dev/random,cloexec)=fd\n"
                 "poll(events=1,timeout=-1)=1 revents=1\n"
                 "read(32)=32\n"
                 "read(8)=8\n"
                 "read(16)=16\n"
                 "keys differ: yes\n"},
        // EINVAL for GRND_INSECURE: again with GRND_NONBLOCK; EAGAIN: the device, no poll.
        // The next insecure request starts with GRND_NONBLOCK; secure ones use flags 0.
        Scenario{"einval_eagain",
                 "getrandom(16,4)=-EINVAL\n"
                 "getrandom(16,1)=-EAGAIN\n"
                 "open(/dev/urandom,cloexec)=fd\n"
                 "read(16)=16\n"
                 "getrandom(16,1)=16\n"
                 "getrandom(16,0)=16\n"},
        // Without getrandom a secure request polls /dev/random (through EINTR) before it
        // reads; once the pool was ready it never polls again.
        Scenario{"secure_poll",
                 "getrandom(24,0)=-ENOSYS\n"
                 "open(/dev/random,cloexec)=fd\n"
                 "poll(events=1,timeout=-1)=-EINTR\n"
                 "poll(events=1,timeout=-1)=1 revents=1\n"
                 "open(/dev/urandom,cloexec)=fd\n"
                 "read(24)=24\n"
                 "read(24)=24\n"
                 "read(8)=8\n"},
        // EINTR is retried and short counts continue where they stopped, from getrandom and
        // from the device.
        Scenario{"retries",
                 "getrandom(16,4)=-EINTR\n"
                 "getrandom(16,4)=5\n"
                 "getrandom(11,4)=-EINTR\n"
                 "getrandom(11,4)=11\n"
                 "getrandom(16,4)=-EPERM\n"
                 "open(/dev/urandom,cloexec)=fd\n"
                 "read(16)=3\n"
                 "read(13)=-EINTR\n"
                 "read(13)=4\n"
                 "read(9)=9\n"},
        // The raw system call, which a C library without getrandom leaves, is one call with
        // its result reported as it is.
        Scenario{"syscall_path",
                 "syscall(getrandom,8,0)=-EINVAL\n"
                 "syscall(getrandom,8,1)=3\n"
                 "syscall(getrandom,8,1)=8\n"
                 "results: EINVAL, 3, 8\n"},
        // Three RandomStates on one thread and two on another: the kernel is asked once per
        // thread.
        Scenario{"keys_per_thread",
                 "getrandom(16,4)=16\n"
                 "getrandom(16,4)=16\n"},
        // getrandom refused by the kernel (a seccomp filter): once, then the device only.
        Scenario{"seccomp",
                 "getrandom(16,4)=-EPERM\n"
                 "open(/dev/urandom,cloexec)=fd\n"
                 "read(16)=16\n"
                 "read(16)=16\n"
                 "open(/dev/random,cloexec)=fd\n"
                 "poll(events=1,timeout=-1)=1 revents=1\n"
                 "read(32)=32\n"
                 "read(16)=16\n"
                 "keys differ: yes, secure bytes: filled, /dev/urandom descriptors: 1\n"}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(RandomSourceSeccomp, ForbiddenGetrandomStillGivesBytesFromOneOpenDevice) {
  auto o = run_random({"seccomp_plain"}, false);
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  if (o.out == "seccomp unavailable\n") GTEST_SKIP() << "no seccomp filters here";
  EXPECT_EQ(o.out, "keys differ: yes, secure bytes: filled, /dev/urandom descriptors: 1\n");
}

struct PanicCase {
  const char* name;
  const char* message;
};

class RandomSourcePanics : public ::testing::TestWithParam<PanicCase> {};

TEST_P(RandomSourcePanics, WithTheirMessages) {
  VELA_SKIP_WITHOUT_SHIM();
  auto o = run_random({"panic", GetParam().name}, true);
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  std::string want = GetParam().message;
  // The C library's text for the error stands where the case says {EACCES}.
  const std::string mark = "{EACCES}";
  if (size_t at = want.find(mark); at != std::string::npos)
    want.replace(at, mark.size(), strerror(EACCES));
  EXPECT_EQ(o.out, want + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Shim, RandomSourcePanics,
    ::testing::Values(
        PanicCase{"getrandom_eio", "failed to generate random data"},
        // EAGAIN and EINVAL are only expected with the flags that cause them.
        PanicCase{"getrandom_eagain_secure", "failed to generate random data"},
        PanicCase{"getrandom_einval_nonblock", "failed to generate random data"},
        // A call that fills nothing would otherwise be repeated for ever.
        PanicCase{"getrandom_zero", "failed to generate random data"},
        // The open is tried again by the next request.
        PanicCase{"urandom_open", "failed to generate random data; then no panic"},
        PanicCase{"urandom_eof", "failed to generate random data"},
        PanicCase{"urandom_eio", "failed to generate random data"},
        PanicCase{"random_open",
                  "failed to open /dev/random: Os { code: 13, kind: PermissionDenied, message: "
                  "\"{EACCES}\" }"},
        PanicCase{"poll_eio", "poll(\"/dev/random\") failed"},
        // Ready with anything but POLLIN (here POLLERR).
        PanicCase{"poll_revents", "assertion `left == right` failed\n  left: 8\n right: 1"}),
    [](const ::testing::TestParamInfo<PanicCase>& info) { return std::string(info.param.name); });

}  // namespace
