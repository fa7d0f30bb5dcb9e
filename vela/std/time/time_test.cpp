// Instant and SystemTime: exact arithmetic at the ends of the range, saturation, the epoch and
// the text forms.

#include <gtest/gtest.h>

#include <string>

#include "tests/harness/panic_text.h"
#include "vela/format.h"
#include "vela/std/time/instant.h"
#include "vela/std/time/system_time.h"

namespace {

using vela::Duration;
using vela::i64;
using vela::u64;
using vela::std::sys::pal::unix::time::Timespec;
using vela::std::time::Instant;
using vela::std::time::SystemTime;
using vela::std::time::UNIX_EPOCH;

using vela::test::panic_text;
using vela::test::S;

// `nanos` must lie in 0 to 999'999'999, because the result of `new_` is unwrapped here without a
// check.
SystemTime at(i64 secs, i64 nanos) {
  return SystemTime::from_timespec(Timespec::new_(secs, nanos).unwrap());
}

constexpr i64 I64_MAX = INT64_MAX;
constexpr i64 I64_MIN = INT64_MIN;
// One more than I64_MAX: too large for the signed seconds of a time, yet valid as the unsigned
// seconds of a Duration.
constexpr u64 TWO_63 = u64{1} << 63;

TEST(Timespec, NewRefusesNanosecondsOutOfRange) {
  EXPECT_TRUE(Timespec::new_(5, 999'999'999).is_ok());
  EXPECT_TRUE(Timespec::new_(5, -1).is_err());
  auto r = Timespec::new_(5, 1'000'000'000);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), vela::std::io::ErrorKind::InvalidData);
  EXPECT_EQ(S(vela::format("{}", r.error())), "invalid timestamp");
}

TEST(SystemTime, BeforeTheEpoch) {
  const SystemTime one_before = UNIX_EPOCH - Duration::SECOND;
  EXPECT_EQ(S(vela::format("{:?}", one_before)), "SystemTime { tv_sec: -1, tv_nsec: 0 }");
  const SystemTime tenth_before = UNIX_EPOCH - Duration::from_millis(100);
  // The nanoseconds count forward from tv_sec even before the epoch, so -0.1 s is stored as -1 s
  // plus 900'000'000 ns.
  EXPECT_EQ(S(vela::format("{:?}", tenth_before)), "SystemTime { tv_sec: -1, tv_nsec: 900000000 }");
  EXPECT_EQ(UNIX_EPOCH.duration_since(tenth_before).unwrap(), Duration::from_millis(100));
  // With the operands the wrong way round the call fails, but the error still carries the distance
  // as a positive Duration.
  auto err = tenth_before.duration_since(UNIX_EPOCH);
  ASSERT_TRUE(err.is_err());
  EXPECT_EQ(err.error().duration(), Duration::from_millis(100));
  // The message has 40 characters, so a width of 50 would show up as ten spaces if padding were
  // applied.
  EXPECT_EQ(S(vela::format("{:>50}", err.error())), "second time provided was later than self");
  EXPECT_EQ(S(vela::format("{:?}", err.error())), "SystemTimeError(100ms)");
  EXPECT_EQ(tenth_before + Duration::from_millis(100), UNIX_EPOCH);
}

// Durations above the signed range of the seconds still add exactly, and any two times are
// at most 2^64 - 1 seconds apart, which a Duration holds.
TEST(SystemTime, ArithmeticIsExactAcrossTheWholeRange) {
  const SystemTime one_before = at(-1, 0);
  // -1 + 2^63 is exactly I64_MAX, so the sum fits although the duration alone exceeds the signed
  // range. Starting from 0, the next check lands one second too far.
  EXPECT_EQ(one_before.checked_add(Duration::from_secs(TWO_63)), at(I64_MAX, 0));
  EXPECT_TRUE(at(0, 0).checked_add(Duration::from_secs(TWO_63)).is_none());
  // I64_MAX - (2^64 - 1) is exactly I64_MIN, the full width of the range. The next check takes one
  // nanosecond more and has no result.
  EXPECT_EQ(at(I64_MAX, 0).checked_sub(Duration::from_secs(~u64{0})), at(I64_MIN, 0));
  EXPECT_TRUE(at(I64_MAX, 0).checked_sub(Duration::new_(~u64{0}, 1)).is_none());
  // The latest time minus the earliest gives the greatest distance two times can have, and it must
  // not wrap in signed arithmetic.
  EXPECT_EQ(at(I64_MAX, 999'999'999).duration_since(at(I64_MIN, 0)).unwrap(),
            Duration::new_(~u64{0}, 999'999'999));
  // The error path computes the same kind of extreme distance with the operands swapped.
  EXPECT_EQ(at(I64_MIN, 0).duration_since(at(I64_MAX, 1)).error().duration(),
            Duration::new_(~u64{0}, 1));
  // The nanosecond carry and borrow at the edges.
  EXPECT_EQ(at(I64_MAX - 1, 999'999'999).checked_add(Duration::NANOSECOND), at(I64_MAX, 0));
  EXPECT_TRUE(at(I64_MAX, 999'999'999).checked_add(Duration::NANOSECOND).is_none());
  // Taking 1 ns from zero nanoseconds borrows a second, which leaves I64_MIN seconds and
  // 999'999'999 ns. One second lower there is nothing left to borrow.
  EXPECT_EQ(at(I64_MIN + 1, 0).checked_sub(Duration::NANOSECOND), at(I64_MIN, 999'999'999));
  EXPECT_TRUE(at(I64_MIN, 0).checked_sub(Duration::NANOSECOND).is_none());

  EXPECT_EQ(panic_text([] { (void)(at(I64_MAX, 0) + Duration::SECOND); }),
            "overflow when adding duration to instant");
  EXPECT_EQ(panic_text([] { (void)(at(I64_MIN, 0) - Duration::SECOND); }),
            "overflow when subtracting duration from instant");
}

TEST(SystemTime, NowIsAfterTheEpoch) {
  // This reads the machine's real clock, so a badly set clock fails the test.
  auto since = SystemTime::now().duration_since(UNIX_EPOCH);
  ASSERT_TRUE(since.is_ok());
  EXPECT_GT(since->as_secs(), u64{1'500'000'000});
}

TEST(Instant, SubtractionSaturatesAndOverflowPanics) {
  const Instant earlier = Instant::now();
  const Instant later = earlier + Duration::from_millis(5);
  EXPECT_EQ(later - earlier, Duration::from_millis(5));
  // For a negative distance the operator and saturating_duration_since both give zero, while
  // checked_duration_since gives none, so only the last tells "earlier" from "equal".
  EXPECT_EQ(earlier - later, Duration::ZERO);
  EXPECT_EQ(earlier.saturating_duration_since(later), Duration::ZERO);
  EXPECT_TRUE(earlier.checked_duration_since(later).is_none());
  EXPECT_EQ(later.checked_duration_since(earlier), Duration::from_millis(5));
  EXPECT_GE(Instant::now(), earlier);  // monotonic
  // The bound is deliberately loose: the two clock readings may be separated by any scheduling
  // delay.
  EXPECT_LE(Instant::now().elapsed(), Duration::from_secs(3600));

  EXPECT_TRUE(Instant::now().checked_add(Duration::MAX).is_none());
  EXPECT_EQ(panic_text([] { (void)(Instant::now() + Duration::MAX); }),
            "overflow when adding duration to instant");
  // Uses the compound operator, so `-=` is shown to reach the subtraction panic too.
  EXPECT_EQ(panic_text([] {
              Instant i = Instant::now();
              i -= Duration::MAX;
            }),
            "overflow when subtracting duration from instant");

  // A fixed timespec makes the text predictable, which a clock reading would not.
  const Instant fixed = Instant::from_timespec(Timespec::new_(12, 345).unwrap());
  EXPECT_EQ(S(vela::format("{:?}", fixed)), "Instant { tv_sec: 12, tv_nsec: 345 }");
}

}  // namespace
