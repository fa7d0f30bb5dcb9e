// Text forms of integers: edge cases byte for byte, and a differential test against
// ::std::to_chars for every width.

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <limits>
#include <random>
#include <string>

#include "vela/core/num/fmt_int.h"
#include "vela/format.h"
#include "vela/std/panic/catch_unwind.h"

namespace {

using vela::format;
using vela::i128;
using vela::i16;
using vela::i32;
using vela::i64;
using vela::i8;
using vela::MutSlice;
using vela::Str;
using vela::String;
using vela::u128;
using vela::u16;
using vela::u32;
using vela::u64;
using vela::u8;
using vela::usize;
namespace core = vela::core;
namespace fmt = vela::core::fmt;

// Copies by length, so the text needs no terminator, and the returned string owns its bytes even
// when `s` is a temporary from `format`.
std::string S(const String& s) {
  return std::string(s.data(), s.len());
}
std::string S(Str s) {
  return std::string(s.data(), s.len());
}

// Builds powers by multiplication because C++ has no 128-bit integer literals. `e` must stay at or
// below 38: 10^39 exceeds the u128 range and would wrap. Zero gives 1.
constexpr u128 pow10_128(int e) {
  u128 r = 1;
  while (e-- > 0) r *= 10;
  return r;
}

// The minimum of a signed type is the hard case: its magnitude does not fit the signed type, so
// `magnitude` negates in unsigned arithmetic.
TEST(FmtInt, DecimalExtremes) {
  EXPECT_EQ(S(format("{} {} {} {}", std::numeric_limits<i8>::min(), std::numeric_limits<i8>::max(),
                     std::numeric_limits<u8>::max(), u8{0})),
            "-128 127 255 0");
  EXPECT_EQ(S(format("{} {}", std::numeric_limits<i16>::min(), std::numeric_limits<u16>::max())),
            "-32768 65535");
  // The u64 maximum takes the longest path of `dec_u64`: it splits into 1844, 67440737 and
  // 09551615, and the last block has to keep its leading zero.
  EXPECT_EQ(S(format("{} {}", std::numeric_limits<i64>::min(), std::numeric_limits<u64>::max())),
            "-9223372036854775808 18446744073709551615");
  // Bit 127 alone, reinterpreted as signed, is the i128 minimum.
  i128 min128 = static_cast<i128>(static_cast<u128>(1) << 127);
  u128 max128 = ~static_cast<u128>(0);
  EXPECT_EQ(S(format("{}", min128)), "-170141183460469231731687303715884105728");
  EXPECT_EQ(S(format("{}", max128)), "340282366920938463463374607431768211455");
  // The 16-digit blocks keep their leading zeros.
  EXPECT_EQ(S(format("{}", pow10_128(16))), "1" + std::string(16, '0'));
  EXPECT_EQ(S(format("{}", pow10_128(32))), "1" + std::string(32, '0'));
  // One below 10^16 is the largest value that `div_rem_1e16` returns unsplit, so this pins the
  // boundary from the other side.
  EXPECT_EQ(S(format("{}", pow10_128(16) - 1)), std::string(16, '9'));
  // Both divisions run here: the low block is 7 with fifteen leading zeros, the middle block is
  // all zeros and the top part is 1.
  EXPECT_EQ(S(format("{}", pow10_128(32) + 7)), "1" + std::string(31, '0') + "7");
  EXPECT_EQ(S(format("{}", pow10_128(38))), "1" + std::string(38, '0'));
  // Display ignores the precision; the sign flags apply.
  EXPECT_EQ(S(format("{:.2} {:+} {:+} {:+05}", 12345, 7, -7, 0)), "12345 +7 -7 +0000");
  // Centring 42 in seven columns leaves five fill characters; the odd one goes to the right,
  // giving two before and three after.
  EXPECT_EQ(S(format("{:<6}|{:^6}|{:>6}|{:*^7}", 42, 42, -42, 42)), "42    |  42  |   -42|**42***");
}

TEST(FmtInt, RadixForms) {
  EXPECT_EQ(S(format("{:x} {:#x} {:#X} {:#b} {:#o} {:x} {:#x}", -1, -1, 255, 5, 8, 0, 0)),
            "ffffffff 0xffffffff 0xFF 0b101 0o10 0 0x0");
  // The digit count follows the argument's own width: i8 -1 is eight one bits, hence "ff", and i16
  // -1 gives a lone top bit and then five octal sevens.
  EXPECT_EQ(S(format("{:x} {:b} {:o}", i8{-1}, i8{-128}, i16{-1})), "ff 10000000 177777");
  EXPECT_EQ(S(format("{:X}", ~static_cast<u128>(0))), std::string(32, 'F'));
  // 128 binary digits fill the stack buffer of `radix_int` exactly, one byte per bit.
  EXPECT_EQ(S(format("{:b}", ~static_cast<u128>(0))), std::string(128, '1'));
  // The width counts the prefix: `#010x` leaves eight digit places after "0x". Without the zero
  // flag, the spaces go outside the prefix instead.
  EXPECT_EQ(S(format("{:#010x}|{:#10x}|{:<#6x}|", 255, 255, 255)), "0x000000ff|      0xff|0xff  |");
}

TEST(FmtInt, DebugFollowsHexFlags) {
  EXPECT_EQ(S(format("{:?} {:x?} {:X?} {:#x?} {:#X?} {:5?}", 255, 255, 255, 255, 255, 255)),
            "255 ff FF 0xff 0xFF   255");
  EXPECT_EQ(S(format("{:x?}", -1)), "ffffffff");
}

TEST(FmtInt, ExponentForms) {
  // Each row is formatted while the table is built. For 96 at precision 0, the floor is 9 and the
  // rest 6 exceeds half of 10, so the coefficient becomes 10; that is one digit too many, so it is
  // cut to 1 and the exponent rises from 1 to 2.
  struct Case {
    const char* expect;
    String got;
  } cases[] = {
      {"1.234e3", format("{:e}", 1234)},
      {"1.2e3", format("{:e}", 1200)},
      {"0e0", format("{:e}", 0)},
      {"5e0", format("{:e}", 5)},
      {"1.8446744073709551615e19", format("{:e}", std::numeric_limits<u64>::max())},
      {"1.5E3", format("{:E}", 1500)},
      {"1.24e3", format("{:.2e}", 1235)},  // tie, odd floor rounds up
      {"1.24e3", format("{:.2e}", 1245)},  // tie, even floor stays
      {"1.25e3", format("{:.2e}", 1246)},
      {"1e2", format("{:.0e}", 96)},  // rounding adds a digit
      {"9.6e1", format("{:.1e}", 96)},
      {"5.000e0", format("{:.3e}", 5)},
      {"-5.00e0", format("{:.2e}", -5)},
      {"+5.00e0", format("{:+.2e}", 5)},
      {"1e4", format("{:.0e}", 12501)},  // the whole dropped rest counts, not its first digit
      {"2e4", format("{:.0e}", 15000)},
      {"1.00e1", format("{:.2e}", 10)},
      {"9.0e0", format("{:.1e}", 9)},
      {"-1.28e2", format("{:e}", i8{-128})},
      {"-1.70141183460469231731687303715884105728e38",
       format("{:e}", static_cast<i128>(static_cast<u128>(1) << 127))},
      {"3.4028236692093846346337460743176821146e38", format("{:.37e}", ~static_cast<u128>(0))},
      {"1.0000000000e32", format("{:.10e}", pow10_128(32))},
      {"   1.2e3", format("{:8e}", 1200)},
      {"0001.2e3", format("{:08e}", 1200)},
      {"-05.00e0", format("{:08.2e}", -5)},  // added zeros: sign, then zero padding
      {"  5.00e0", format("{:>8.2e}", 5)},
      {"5.00e0**", format("{:*<8.2e}", 5)},
      {"5.00e0", format("{:3.2e}", 5)},
  };
  for (auto& c : cases) EXPECT_EQ(S(c.got), c.expect);
}

TEST(FmtInt, PointerForms) {
  // The address is only printed as a number and never dereferenced.
  const void* p = reinterpret_cast<const void*>(static_cast<usize>(0x1000));
  EXPECT_EQ(S(format("{:p}", p)), "0x1000");
  // Without a width, '#' sets it to 18: the prefix and sixteen digits of a 64-bit address. An
  // explicit width is kept, so 8 leaves six digits in the next case.
  EXPECT_EQ(S(format("{:#p}", p)), "0x0000000000001000");
  EXPECT_EQ(S(format("{:#8p}", p)), "0x001000");
  EXPECT_EQ(S(format("{:>8p}", p)), "  0x1000");
  EXPECT_EQ(S(format("{:?}", p)), "0x1000");
}

TEST(FmtInt, NonZeroFormsAsUnderlying) {
  auto nz = *core::num::NonZero<i32>::make(-255);
  EXPECT_EQ(S(format("{} {:x} {:?} {:e}", nz, nz, nz, nz)), "-255 ffffff01 -255 -2.55e2");
}

TEST(FmtInt, FormatIntoAndFmt) {
  fmt::NumBuffer buf;
  // The i128 minimum has 39 digits and a sign, which uses all 40 bytes of `NumBuffer`.
  EXPECT_EQ(S(fmt::format_into(static_cast<i128>(static_cast<u128>(1) << 127), buf)),
            "-170141183460469231731687303715884105728");
  EXPECT_EQ(S(fmt::format_into(u64{0}, buf)), "0");
  EXPECT_EQ(S(fmt::format_into(i8{-128}, buf)), "-128");
  // Right-aligned: the text ends at the end of the buffer.
  Str t = fmt::format_into(u32{4294967295u}, buf);
  EXPECT_EQ(t.data() + t.len(), buf.buf + sizeof(buf.buf));

  u8 small[20];
  EXPECT_EQ(S(fmt::_fmt(std::numeric_limits<u64>::max(), MutSlice<u8>(small, 20))),
            "18446744073709551615");
  u8 three[3];
  EXPECT_EQ(S(fmt::_fmt(u8{255}, MutSlice<u8>(three, 3))), "255");
  u8 wide[39];
  EXPECT_EQ(S(fmt::_fmt(pow10_128(20), MutSlice<u8>(wide, 39))), "1" + std::string(20, '0'));
}

// The message of the panic that `f` raises, or "" when it returns normally.
template <class F>
std::string panic_message(F&& f) {
  auto r = vela::std::panic::catch_unwind(f);
  if (r.is_ok()) return "";
  if (auto* s = r.error().template downcast_ref<Str>()) return S(*s);
  if (auto* s = r.error().template downcast_ref<String>()) return S(*s);
  // A distinct text keeps an unexpected payload type from looking like a normal return, which
  // gives the empty string.
  return "<other payload>";
}

// The required length depends on the type, not on the value: even 1 as u128 needs 39 bytes. The
// panic reports the last index needed, so a 38-byte buffer gives index 38.
TEST(FmtInt, FmtChecksBufferLength) {
  u8 short_buf[38];
  EXPECT_EQ(panic_message([&] { (void)fmt::_fmt(u128{1}, MutSlice<u8>(short_buf, 38)); }),
            "index out of bounds: the len is 38 but the index is 38");
  EXPECT_EQ(panic_message([&] { (void)fmt::_fmt(u64{1}, MutSlice<u8>(short_buf, 19)); }),
            "index out of bounds: the len is 19 but the index is 19");
  EXPECT_EQ(panic_message([&] { (void)fmt::_fmt(u8{1}, MutSlice<u8>(short_buf, 3)); }), "");
}

// Values with every digit count equally likely.
template <class T>
T random_value(std::mt19937_64& rng) {
  using U = std::make_unsigned_t<T>;
  U bits;
  if constexpr (sizeof(T) == 16) {
    // The generator yields 64 bits per call, so a 128-bit value takes two.
    bits = (static_cast<U>(rng()) << 64) | rng();
  } else {
    bits = static_cast<U>(rng());
  }
  // The shift stays below the bit width, since shifting by the full width is undefined. For u8, a
  // shift of 5 leaves three bits, so the result lies between 0 and 7.
  int shift = static_cast<int>(rng() % (sizeof(T) * 8));
  return static_cast<T>(bits >> shift);
}

template <class T>
std::string to_chars_text(T v, int base) {
  char buf[200];
  auto r = std::to_chars(buf, buf + sizeof(buf), v, base);
  // `to_chars` writes no terminator; `r.ptr` marks the end of the text.
  return std::string(buf, r.ptr);
}

template <class T>
void differential(std::mt19937_64& rng) {
  using U = std::make_unsigned_t<T>;
  for (int i = 0; i < 20000; ++i) {
    T v = random_value<T>(rng);
    if (std::is_signed_v<T> && (rng() & 1)) v = static_cast<T>(-v);
    // The first two rounds replace the random value, so both limits are covered whatever the
    // generator yields.
    if (i == 0) v = std::numeric_limits<T>::min();
    if (i == 1) v = std::numeric_limits<T>::max();
    std::string dec = to_chars_text(v, 10);
    ASSERT_EQ(S(format("{}", v)), dec);
    fmt::NumBuffer buf;
    ASSERT_EQ(S(fmt::format_into(v, buf)), dec);
    // `to_chars` would write a minus sign for negative input in any base, while the radix forms
    // print the two's complement, so the reference text comes from the unsigned value.
    U u = static_cast<U>(v);
    std::string hex = to_chars_text(u, 16), oct = to_chars_text(u, 8), bin = to_chars_text(u, 2);
    std::string upper = hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(S(format("{:x}|{:X}|{:o}|{:b}", v, v, v, v)),
              hex + "|" + upper + "|" + oct + "|" + bin);
    // One integer alone takes a shortcut past the engine; other traits and options do not.
    ASSERT_EQ(S(format("{:?}", v)), dec);
    ASSERT_EQ(S(format("{:x}", v)), hex);
    ASSERT_EQ(S(format("{:+}", v)), (std::is_signed_v<T> && v < 0 ? "" : "+") + dec);
    fmt::RadixBuffer rb;
    ASSERT_EQ(S(fmt::format_lower_hex_into(v, rb)), hex);
    ASSERT_EQ(S(fmt::format_upper_hex_into(v, rb)), upper);
    ASSERT_EQ(S(fmt::format_octal_into(v, rb)), oct);
    ASSERT_EQ(S(fmt::format_binary_into(v, rb)), bin);
  }
}

TEST(FmtInt, DifferentialAgainstToChars) {
  // The fixed seed makes failures repeatable. All types share one generator by reference, so
  // adding or reordering a call changes the values that later types see.
  std::mt19937_64 rng(42);
  differential<i8>(rng);
  differential<u8>(rng);
  differential<i16>(rng);
  differential<u16>(rng);
  differential<i32>(rng);
  differential<u32>(rng);
  differential<i64>(rng);
  differential<u64>(rng);
  // `long` and `long long` are distinct types even at equal width, so this reaches a separate
  // overload where i64 is `long`.
  differential<long long>(rng);
  differential<unsigned long long>(rng);
  differential<i128>(rng);
  differential<u128>(rng);
}

}  // namespace
