// Duration: arithmetic at its bounds, the float conversions and the unit Debug form.

#include "vela/core/time/duration.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/harness/panic_text.h"
#include "vela/format.h"

namespace {

using vela::Duration;
using vela::u32;
using vela::u64;

using vela::test::panic_text;
using vela::test::S;

// Checks Duration at the edges where carries, borrows and rounding change the result. Arithmetic
// is tested in its checked, saturating and panicking forms, with panic_text supplying the message
// of a panicking lambda for comparison. The float and Debug tests are driven by tables of input
// and expected result, so a new edge case is usually one more row.
constexpr u64 MAX_U64 = ~u64{0};

TEST(Duration, ConstructorsNormalise) {
  // 2.5 billion still fits a u32, so new_ can carry two whole seconds out of it.
  EXPECT_EQ(Duration::new_(1, 2'500'000'000), Duration::new_(3, 500'000'000));
  EXPECT_EQ(Duration::from_millis(1'234), Duration::new_(1, 234'000'000));
  EXPECT_EQ(Duration::from_micros(1'000'001), Duration::new_(1, 1'000));
  // The largest u64 of nanoseconds is only about 18.4 billion seconds, so from_nanos has no
  // overflow case.
  EXPECT_EQ(Duration::from_nanos(MAX_U64), Duration::new_(18'446'744'073, 709'551'615));
  EXPECT_EQ(Duration::from_mins(2), Duration::from_secs(120));
  EXPECT_EQ(Duration::from_hours(1), Duration::from_secs(3600));
  Duration d = Duration::new_(5, 123'456'789);
  // The subsecond getters truncate: 123456789 ns is 123 ms, and the remaining 456789 ns are
  // dropped.
  EXPECT_EQ(d.subsec_millis(), 123u);
  EXPECT_EQ(d.subsec_micros(), 123'456u);
  EXPECT_EQ(d.as_millis(), 5123u);
  EXPECT_EQ(d.as_nanos(), static_cast<vela::u128>(5'123'456'789));
  // This total far exceeds a u64, which is why as_nanos returns a u128.
  EXPECT_EQ(Duration::MAX.as_nanos(),
            static_cast<vela::u128>(MAX_U64) * 1'000'000'000 + 999'999'999);
  // Exactly one second of nanoseconds is the smallest input that forces a carry, and the seconds
  // are already at their maximum.
  EXPECT_EQ(panic_text([] { (void)Duration::new_(MAX_U64, 1'000'000'000); }),
            "overflow in Duration::new");
  EXPECT_EQ(panic_text([] { (void)Duration::from_mins(MAX_U64); }),
            "overflow in Duration::from_mins");
}

TEST(Duration, CheckedSaturatingAndPanickingArithmetic) {
  const Duration one_ns = Duration::NANOSECOND;
  // The nanoseconds sum to exactly 10^9, the boundary at which they must become a second.
  EXPECT_EQ(Duration::new_(1, 999'999'999).checked_add(one_ns), Duration::from_secs(2));
  // Here the seconds add without overflow; it is the carry from the nanoseconds that fails.
  EXPECT_TRUE(Duration::MAX.checked_add(one_ns).is_none());
  EXPECT_EQ(Duration::MAX.saturating_add(Duration::SECOND), Duration::MAX);
  EXPECT_EQ(Duration::from_secs(2).checked_sub(one_ns), Duration::new_(1, 999'999'999));
  EXPECT_TRUE(Duration::ZERO.checked_sub(one_ns).is_none());
  // The seconds cancel to 0, leaving nothing to borrow for the missing nanosecond.
  EXPECT_TRUE(Duration::new_(1, 0).checked_sub(Duration::new_(1, 1)).is_none());
  EXPECT_EQ(Duration::ZERO.saturating_sub(one_ns), Duration::ZERO);
  // 500000001 * 3 is 1500000003 ns, so one second carries into 3 and 3 ns join the half second.
  EXPECT_EQ(Duration::new_(1, 500'000'001).checked_mul(3), Duration::new_(4, 500'000'003));
  // MAX_U64 / 2 + 1 is 2^63, the smallest count of seconds whose double overflows.
  EXPECT_TRUE(Duration::from_secs(MAX_U64 / 2 + 1).checked_mul(2).is_none());
  // Saturation also raises the nanoseconds to 999999999, although the input had none.
  EXPECT_EQ(Duration::from_secs(MAX_U64).saturating_mul(2), Duration::MAX);
  EXPECT_EQ(Duration::new_(1, 0).checked_div(3), Duration::new_(0, 333'333'333));
  // 10 / 4 leaves 2 seconds over, which become 500000000 ns; the single nanosecond divides to 0.
  EXPECT_EQ(Duration::new_(10, 1).checked_div(4), Duration::new_(2, 500'000'000));
  EXPECT_TRUE(Duration::SECOND.checked_div(0).is_none());
  // The smaller operand comes first, so abs_diff has to swap them to avoid a failed subtraction.
  EXPECT_EQ(Duration::from_secs(3).abs_diff(Duration::from_secs(5)), Duration::from_secs(2));

  // The operators go through add, sub, mul and div, so these four cases cover the panic texts of
  // those methods as well.
  EXPECT_EQ(panic_text([] { (void)(Duration::MAX + Duration::NANOSECOND); }),
            "overflow when adding durations");
  EXPECT_EQ(panic_text([] { (void)(Duration::ZERO - Duration::NANOSECOND); }),
            "overflow when subtracting durations");
  EXPECT_EQ(panic_text([] { (void)(Duration::MAX * 2u); }),
            "overflow when multiplying duration by scalar");
  EXPECT_EQ(panic_text([] { (void)(Duration::SECOND / 0u); }),
            "divide by zero error when dividing duration by scalar");
}

TEST(Duration, FloatSeconds) {
  using Kind = vela::core::time::TryFromFloatSecsError::Kind;
  struct Case {
    double secs;
    u64 want_secs;
    u32 want_nanos;
  };
  // Most rows hit a rounding or range edge. 2.7 has no exact double, yet its fraction must still
  // round to 700000000 ns.
  const Case exact[] = {
      {0.0, 0, 0},
      {-0.0, 0, 0},
      {1.5, 1, 500'000'000},
      {2.7, 2, 700'000'000},
      {1e-9, 0, 1},
      {4e-10, 0, 0},         // below half a nanosecond
      {5e-10, 0, 1},         // just above half (5e-10 as a double is slightly more)
      {0.9999999999, 1, 0},  // the rounding carries into the seconds
      {18446744073709549568.0, 18'446'744'073'709'549'568u, 0},  // largest double below 2^64
  };
  for (const Case& c : exact) {
    auto r = Duration::try_from_secs_f64(c.secs);
    // ASSERT stops the test here, so a failed conversion is never dereferenced below.
    ASSERT_TRUE(r.is_ok()) << c.secs;
    EXPECT_EQ(*r, Duration::new_(c.want_secs, c.want_nanos)) << c.secs;
  }
  EXPECT_EQ(Duration::try_from_secs_f32(1.5f).unwrap(), Duration::new_(1, 500'000'000));
  // Far below a nanosecond, but the sign is tested before the magnitude, so it fails instead of
  // rounding to zero.
  EXPECT_EQ(Duration::try_from_secs_f64(-1e-300).error().kind(), Kind::Negative);
  // 2^64 is the first double out of range: its exponent after the bias is 12, where the conversion
  // refuses.
  EXPECT_EQ(Duration::try_from_secs_f64(18446744073709551616.0).error().kind(),
            Kind::OverflowOrNan);
  EXPECT_EQ(Duration::try_from_secs_f64(__builtin_nan("")).error().kind(), Kind::OverflowOrNan);
  EXPECT_EQ(Duration::try_from_secs_f64(__builtin_inf()).error().kind(), Kind::OverflowOrNan);

  auto neg = Duration::try_from_secs_f64(-1.0).error();
  EXPECT_EQ(S(vela::format("{}", neg)),
            "cannot convert float seconds to Duration: value is negative");
  EXPECT_EQ(S(vela::format("{:?}", neg)), "TryFromFloatSecsError { kind: Negative }");
  auto big = Duration::try_from_secs_f64(1e30).error();
  // Precision 10 cuts the text to ten characters, which already exceeds width 8, so no fill is
  // added.
  EXPECT_EQ(S(vela::format("[{:<8.10}]", big)), "[cannot con]");  // written through pad
  // The panicking form must carry the same text that the error displays.
  EXPECT_EQ(panic_text([] { (void)Duration::from_secs_f64(__builtin_nan("")); }),
            "cannot convert float seconds to Duration: value is either too big or NaN");

  EXPECT_DOUBLE_EQ(Duration::new_(2, 500'000'000).as_secs_f64(), 2.5);
  // These operands and results are exact in binary, so equality holds without a tolerance.
  EXPECT_EQ(Duration::from_secs(2).mul_f64(1.25), Duration::new_(2, 500'000'000));
  EXPECT_EQ(Duration::from_secs(3).div_f64(2.0), Duration::new_(1, 500'000'000));
}

TEST(Duration, DebugForm) {
  struct Case {
    const char* want;
    vela::String got;
  };
  const Duration max = Duration::MAX;
  const Duration s15 = Duration::from_millis(1500);
  // The first rows cover each unit and the dropping of trailing zeros. At precision 0, 1400 ms
  // leaves 400000000 against a threshold of 500000000 and stays at 1s, while 1500 ms reaches the
  // threshold and gives 2s. For centred text the odd fill character goes to the right: five stars
  // split into two and three.
  const Case cases[] = {
      {"0ns", vela::format("{:?}", Duration::ZERO)},
      {"1ms", vela::format("{:?}", Duration::from_millis(1))},
      {"1.5\u00b5s", vela::format("{:?}", Duration::from_nanos(1500))},
      {"1.5s", vela::format("{:?}", s15)},
      {"61s", vela::format("{:?}", Duration::from_secs(61))},
      {"1.000000001s", vela::format("{:?}", Duration::new_(1, 1))},
      {"999ns", vela::format("{:?}", Duration::from_nanos(999))},
      {"1.234567ms", vela::format("{:?}", Duration::from_nanos(1'234'567))},
      // Precision: rounding half up, the carry reaching the integer part.
      {"2.000s", vela::format("{:.3?}", Duration::new_(1, 999'600'000))},
      {"2s", vela::format("{:.0?}", s15)},
      {"1s", vela::format("{:.0?}", Duration::from_millis(1400))},
      {"1.500000000000s", vela::format("{:.12?}", s15)},
      {"61.000s", vela::format("{:.3?}", Duration::from_secs(61))},
      // The carry grows the integer but keeps the unit.
      {"1000.00\u00b5s", vela::format("{:.2?}", Duration::from_nanos(999'999))},
      {"18446744073709551616s", vela::format("{:.0?}", max)},
      {"18446744073709551615.999999999s", vela::format("{:?}", max)},
      // Sign, width, fill and alignment; "µs" counts two characters.
      {"+1.5s", vela::format("{:+?}", s15)},
      {"1.5s      ", vela::format("{:10?}", s15)},
      {"      1.5s", vela::format("{:>10?}", s15)},
      {"**1.5s***", vela::format("{:*^9?}", s15)},
      {"+1.500s  ", vela::format("{:+9.3?}", s15)},
      {"1.5\u00b5s ", vela::format("{:6?}", Duration::from_nanos(1500))},
      {"1.5s", vela::format("{:3?}", s15)},
      {"1.5000000000s ", vela::format("{:14.10?}", s15)},
  };
  // A failure shows both strings, which is enough to find the row because the expected texts
  // differ in nearly every case.
  for (const Case& c : cases) EXPECT_EQ(S(c.got), c.want);
}

}  // namespace
