// cvt and cvt_r: errno read on the failing thread, EINTR retried by cvt_r only.
#include <errno.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vela/std/sys/pal/unix/cvt.h"
#include "vela/std/sys/pal/unix/os.h"

namespace {

namespace unix_ = vela::std::sys::pal::unix;
using vela::std::io::Error;
using vela::std::io::ErrorKind;

TEST(Cvt, LastOsErrorAndCvtReadTheThreadsErrno) {
  // Plants a known code, so the first check does not depend on an earlier failure.
  unix_::os::set_errno(EACCES);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(Error::last_os_error().raw_os_error(), vela::Some(EACCES));
  // close(-1) fails with EBADF, which differs from the EACCES planted above, so a stale errno
  // would show.
  auto failed = unix_::cvt(::close(-1));
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error().raw_os_error(), vela::Some(EBADF));
  auto fine = unix_::cvt(7);
  ASSERT_TRUE(fine.is_ok());
  EXPECT_EQ(*fine, 7);
}

TEST(Cvt, RetryHelperRepeatsOnlyInterruptedCalls) {
  int calls = 0;
  auto retried = unix_::cvt_r([&] {
    // Calls 1 and 2 fail with EINTR and call 3 returns 5, so the count must end at 3.
    if (++calls < 3) {
      errno = EINTR;
      return -1;
    }
    return 5;
  });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(*retried, 5);
  calls = 0;
  auto not_retried = unix_::cvt_r([&] {
    ++calls;
    // Also a -1 return, but not an interruption, so cvt_r must hand it back after one call.
    errno = EAGAIN;
    return -1;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(not_retried.error().kind(), ErrorKind::WouldBlock);
}

}  // namespace
