// Integer parsing: the error kinds and their order, the conversion error texts, to_digit, and a
// differential test against ::std::from_chars for every width and radix 2 to 36.

#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <random>
#include <string>

#include "vela/core/num/conversion_errors.h"
#include "vela/core/num/from_ascii.h"
#include "vela/format.h"
#include "vela/std/panic/catch_unwind.h"

namespace {

using vela::i128;
using vela::i32;
using vela::i64;
using vela::i8;
using vela::Str;
using vela::String;
using vela::u128;
using vela::u32;
using vela::u64;
using vela::u8;
using vela::usize;
namespace num = vela::core::num;
using num::IntErrorKind;

// Copies by length, so the text needs no terminating zero.
std::string S(const String& s) {
  return std::string(s.data(), s.len());
}
std::string S(Str s) {
  return std::string(s.data(), s.len());
}

// "ok:<value>" or the error kind's Debug name, so that cases read as one table.
template <class T>
std::string parse(const char* text, u32 radix = 10) {
  auto r = num::from_str_radix<T>(Str(text), radix);
  if (r.is_ok()) {
    // A NonZero result is printed through get(). The test names just the two NonZero types used
    // below, so a case with another one has to be added here.
    if constexpr (std::is_same_v<T, num::NonZero<i32>> || std::is_same_v<T, num::NonZero<u32>>)
      return "ok:" + S(vela::format("{}", r->get()));
    else
      return "ok:" + S(vela::format("{}", *r));
  }
  return S(vela::format("{:?}", r.error().kind()));
}

// One sign at most is skipped. A second one reaches the digit test, where '-' minus '0' wraps to a
// huge unsigned value and is rejected. A lone sign is InvalidDigit rather than Empty, because the
// text is not empty.
TEST(FmtParse, SignsAndEmptyText) {
  EXPECT_EQ(parse<i32>(""), "Empty");
  EXPECT_EQ(parse<i32>("+"), "InvalidDigit");
  EXPECT_EQ(parse<i32>("-"), "InvalidDigit");
  EXPECT_EQ(parse<u32>("-"), "InvalidDigit");
  EXPECT_EQ(parse<u32>("+0"), "ok:0");
  EXPECT_EQ(parse<i32>("-0"), "ok:0");
  EXPECT_EQ(parse<u32>("-0"), "InvalidDigit");  // unsigned types keep the '-' as a digit
  EXPECT_EQ(parse<i32>("+-1"), "InvalidDigit");
  EXPECT_EQ(parse<i32>("--1"), "InvalidDigit");
}

TEST(FmtParse, OverflowAndDigitOrder) {
  EXPECT_EQ(parse<i8>("127"), "ok:127");
  // For i8 just the first decimal digit skips the overflow checks. With "128" the value goes 1,
  // 12, then 120 + 8, which does not fit. With "-128" it goes -1, -12, then -120 - 8, which does,
  // so the lowest value needs no special case.
  EXPECT_EQ(parse<i8>("128"), "PosOverflow");
  EXPECT_EQ(parse<i8>("-128"), "ok:-128");
  EXPECT_EQ(parse<i8>("-129"), "NegOverflow");
  EXPECT_EQ(parse<u32>("4294967295"), "ok:4294967295");
  EXPECT_EQ(parse<u32>("4294967296"), "PosOverflow");
  EXPECT_EQ(parse<u32>("4294967296x"), "PosOverflow");  // stops at the overflowing digit
  // The first nine digits give 429496730, and multiplying that by 10 already overflows u32. The
  // parser holds that result back until 'x' has been decoded, so the bad digit wins. In the case
  // above, the overflow is complete at '6', before 'x' is read.
  EXPECT_EQ(parse<u32>("429496730x"), "InvalidDigit");  // the digit test comes first
  EXPECT_EQ(parse<u32>("4294967x"), "InvalidDigit");    // unchecked loop
  // Length alone is not overflow: leading zeros keep the value at 0 however many of them pass
  // through the checked loop.
  EXPECT_EQ(parse<u32>("00000000000000000004294967295"), "ok:4294967295");
  EXPECT_EQ(parse<i64>("-9223372036854775808"), "ok:-9223372036854775808");
  EXPECT_EQ(parse<i64>("-9223372036854775809"), "NegOverflow");
  EXPECT_EQ(parse<i128>("-170141183460469231731687303715884105728"),
            "ok:-170141183460469231731687303715884105728");
  EXPECT_EQ(parse<u128>("340282366920938463463374607431768211456"), "PosOverflow");
  // Two hex digits fill a u8 exactly, 15 * 16 + 15 = 255, so the unchecked loop handles the whole
  // text.
  EXPECT_EQ(parse<u8>("ff", 16), "ok:255");
  EXPECT_EQ(parse<u8>("100", 16), "PosOverflow");  // three hex digits take the checked loop
  // The checked loop computes -8 * 16 = -128, which still fits. Subtracting 0 keeps it there,
  // while subtracting 1 in the next case overflows.
  EXPECT_EQ(parse<i8>("-80", 16), "ok:-128");
  EXPECT_EQ(parse<i8>("-81", 16), "NegOverflow");
}

TEST(FmtParse, DigitsOfARadix) {
  // No spaces, separators or radix prefixes are accepted. The last text is a digit outside ASCII:
  // its first UTF-8 byte, 0xD9, gives 169, far above any radix.
  for (const char* bad : {" 1", "1 ", "1_000", "0x10", "١"})
    EXPECT_EQ(parse<i32>(bad), "InvalidDigit") << bad;
  EXPECT_EQ(parse<u32>("ff", 16), "ok:255");
  EXPECT_EQ(parse<u32>("FF", 16), "ok:255");
  EXPECT_EQ(parse<u32>("z", 36), "ok:35");
  // Both cases of a letter have the same value: 35 * 36 + 35 = 1295.
  EXPECT_EQ(parse<u32>("Zz", 36), "ok:1295");
  EXPECT_EQ(parse<u32>("g", 16), "InvalidDigit");
  EXPECT_EQ(parse<u32>("2", 2), "InvalidDigit");
  // '[' is 26 past 'A', which gives 26 + 10 = 36, one too many even for radix 36. '@' is one below
  // 'A', so the subtraction wraps and the result stays huge.
  EXPECT_EQ(parse<u32>("[", 36), "InvalidDigit");  // just after 'Z'
  EXPECT_EQ(parse<u32>("@", 36), "InvalidDigit");  // just before 'A'
}

TEST(FmtParse, NonZeroTypes) {
  EXPECT_EQ(parse<num::NonZero<u32>>("0"), "Zero");
  // The zero test looks at the parsed value, not the text, so a signed zero is caught too. Text
  // that does not parse keeps its own error kind, as the "x" case shows.
  EXPECT_EQ(parse<num::NonZero<i32>>("-0"), "Zero");
  EXPECT_EQ(parse<num::NonZero<i32>>("-7"), "ok:-7");
  EXPECT_EQ(parse<num::NonZero<u32>>("x"), "InvalidDigit");
}

// Runs `f` and returns the text of its panic, or an empty string if it returned normally. The
// payload is tried as Str and then as String, so the caller need not know which one a panic
// carries.
template <class F>
std::string panic_message(F&& f) {
  auto r = vela::std::panic::catch_unwind(f);
  if (r.is_ok()) return "";
  if (auto* s = r.error().template downcast_ref<Str>()) return S(*s);
  if (auto* s = r.error().template downcast_ref<String>()) return S(*s);
  return "<other payload>";
}

// 1 and 37 are the nearest values outside the valid range on either side.
TEST(FmtParse, BadRadixPanics) {
  EXPECT_EQ(panic_message([] { (void)num::from_str_radix<u32>("1", 37); }),
            "from_ascii_radix: radix must lie in the range `[2, 36]` - found 37");
  EXPECT_EQ(panic_message([] { (void)num::from_str_radix<u32>("1", 1); }),
            "from_ascii_radix: radix must lie in the range `[2, 36]` - found 1");
  // The radix is checked before anything else, even for empty input.
  EXPECT_EQ(panic_message([] { (void)num::from_str_radix<u32>("", 0); }),
            "from_ascii_radix: radix must lie in the range `[2, 36]` - found 0");
  // to_digit has a panic of its own, with a fixed text that does not include the radix.
  EXPECT_EQ(panic_message([] { (void)vela::core::char_::to_digit(U'1', 37); }),
            "to_digit: invalid radix -- radix must be in the range 2 to 36 inclusive");
}

TEST(FmtParse, ToDigit) {
  using vela::core::char_::to_digit;
  // The characters next to the digit and letter ranges are where the arithmetic could slip. '/'
  // and ':' wrap below '0' and 'A'. '{' is 58 past 'A', and clearing the case bit leaves 26, so it
  // ends at 36 just like '['.
  struct Case {
    char32_t c;
    u32 radix;
    int want;  // -1: none
  } cases[] = {{U'0', 10, 0},  {U'9', 10, 9},  {U'a', 10, -1}, {U'a', 11, 10}, {U'A', 16, 10},
               {U'z', 36, 35}, {U'Z', 36, 35}, {U'[', 36, -1}, {U'{', 36, -1}, {U'/', 10, -1},
               {U':', 36, -1}, {U'é', 36, -1}, {U'1', 2, 1},   {U'2', 2, -1}};
  // An absent digit becomes -1, which no digit value can equal.
  for (auto& c : cases) {
    auto d = to_digit(c.c, c.radix);
    EXPECT_EQ(d.is_some() ? static_cast<int>(*d) : -1, c.want) << static_cast<u32>(c.c);
  }
}

TEST(FmtParse, ErrorTexts) {
  using vela::format;
  EXPECT_EQ(S(format("{}", num::ParseIntError(IntErrorKind::Empty))),
            "cannot parse integer from empty string");
  EXPECT_EQ(S(format("{}", num::ParseIntError(IntErrorKind::InvalidDigit))),
            "invalid digit found in string");
  EXPECT_EQ(S(format("{}", num::ParseIntError(IntErrorKind::PosOverflow))),
            "number too large to fit in target type");
  EXPECT_EQ(S(format("{}", num::ParseIntError(IntErrorKind::NegOverflow))),
            "number too small to fit in target type");
  EXPECT_EQ(S(format("{}", num::ParseIntError(IntErrorKind::Zero))),
            "number would be zero for non-zero type");
  // A width is a minimum, so a text longer than 8 characters comes out whole and without padding.
  EXPECT_EQ(S(format("{:>8}|", num::ParseIntError(IntErrorKind::Zero))).size(),
            std::string("number would be zero for non-zero type|").size());  // no truncation
  // A precision does cut the text: seven characters of "cannot parse..." include the space after
  // the first word.
  EXPECT_EQ(S(format("[{:.7}]", num::ParseIntError(IntErrorKind::Empty))), "[cannot ]");
  EXPECT_EQ(S(format("{:?}", num::ParseIntError(IntErrorKind::PosOverflow))),
            "ParseIntError { kind: PosOverflow }");
  EXPECT_EQ(S(format("{}", num::TryFromIntError{})),
            "out of range integral type conversion attempted");
  EXPECT_EQ(S(format("{}", vela::core::str::error::ParseBoolError{})),
            "provided string was not `true` or `false`");
  using vela::core::char_::convert::CharErrorKind;
  EXPECT_EQ(S(format("{}", vela::core::char_::ParseCharError(CharErrorKind::EmptyString))),
            "cannot parse char from empty string");
  EXPECT_EQ(S(format("{}", vela::core::char_::ParseCharError(CharErrorKind::TooManyChars))),
            "too many characters in string");
  EXPECT_EQ(S(format("{}", vela::core::char_::CharTryFromError{})),
            "converted integer out of range for `char`");
  // The text has 31 characters, so a width of 32 aligned to the right adds one space in front.
  EXPECT_EQ(S(format("{:>32}", vela::core::char_::TryFromCharError{})),
            " unicode code point out of range");
}

// Random digit strings in `radix`, sometimes signed and sometimes with a stray character, so
// that values, overflows and invalid digits all occur.
template <class T>
void differential(std::mt19937_64& rng) {
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (u32 radix = 2; radix <= 36; ++radix) {
    for (int i = 0; i < 1500; ++i) {
      std::string s;
      if (rng() % 3 == 0) s += '-';
      // The longest text has four digits more than the type has bits, counting the sign bit as
      // well. For an 8-bit type that is 1 to 12 digits, so even radix 2 can overflow.
      usize len = 1 + rng() % (std::numeric_limits<std::make_unsigned_t<T>>::digits + 4);
      for (usize k = 0; k < len; ++k) {
        char c = digits[rng() % radix];
        if (rng() % 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        s += c;
      }
      // The stray character may replace the sign, and it is not always invalid: 'z' is a digit in
      // radix 36. What to expect is therefore left to from_chars rather than decided here.
      if (rng() % 10 == 0) s[rng() % s.size()] = "+-.z~ "[rng() % 6];

      // from_chars takes no '+'; compare a leading '+' against the text without it.
      std::string body = s;
      // A lone '+' is kept as it is, since from_chars rejects it and the parser must fail on it
      // too.
      bool plus = s.size() > 1 && s[0] == '+';
      if (plus) body = s.substr(1);
      T expect{};
      auto [ptr, ec] =
          std::from_chars(body.data(), body.data() + body.size(), expect, static_cast<int>(radix));
      // For "+-5" the stripped text "-5" would satisfy from_chars for a signed type, but the
      // parser accepts a single sign. Such text is counted as invalid.
      bool whole = ptr == body.data() + body.size() && !(plus && body[0] == '-');
      auto got = num::from_ascii_radix<T>(
          vela::Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()), radix);
      if (ec == std::errc() && whole) {
        ASSERT_TRUE(got.is_ok()) << s << " radix " << radix;
        ASSERT_TRUE(*got == expect) << s << " radix " << radix;
      } else if (ec == std::errc::result_out_of_range && whole) {
        // The exact kind is checked only when from_chars matched the whole text. With a bad
        // character after an overflowing prefix, the parser may report either error depending on
        // which it meets first, so the last branch accepts any kind.
        ASSERT_TRUE(got.is_err()) << s;
        IntErrorKind k = got.error().kind();
        // A '-' here implies a signed type, because from_chars does not accept the sign for
        // unsigned ones.
        ASSERT_TRUE(k == (body[0] == '-' ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow))
            << s;
      } else {
        // from_chars stopped early: an invalid character (or, for unsigned types, a '-').
        ASSERT_TRUE(got.is_err()) << s << " radix " << radix;
      }
    }
  }
}

TEST(FmtParse, DifferentialAgainstFromChars) {
  // The fixed seed makes a failure repeatable. The types share one generator, so adding or
  // reordering calls changes the inputs of those that follow.
  std::mt19937_64 rng(7);
  differential<signed char>(rng);
  differential<unsigned char>(rng);
  differential<short>(rng);
  differential<unsigned short>(rng);
  differential<int>(rng);
  differential<unsigned>(rng);
  differential<long>(rng);
  differential<unsigned long>(rng);
  differential<i128>(rng);
  differential<u128>(rng);
}

}  // namespace
