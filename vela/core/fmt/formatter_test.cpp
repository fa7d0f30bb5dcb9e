// The format engine: padding rules, the walk over Arguments, sinks and the simple types.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vela/alloc/boxed/any_box.h"
#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/num/fmt/formatted.h"
#include "vela/format.h"
#include "vela/std/panic/catch_unwind.h"

namespace {

using vela::Str;
using vela::u16;
using vela::u32;
using vela::usize;
namespace fmt = vela::core::fmt;
namespace nf = vela::core::num::fmt;

// The text is copied by explicit length, so it needs no terminating NUL and an embedded one
// survives.
std::string S(const vela::String& s) {
  return std::string(s.data(), s.len());
}
std::string S(Str s) {
  return std::string(s.data(), s.len());
}

// A sink that records every call, and can be told to fail from the n-th write on.
struct RecordingSink : fmt::Write {
  std::vector<std::string> calls;
  std::string text;
  // A negative value turns failure off. The index is zero-based: 2 lets two calls through and
  // refuses the third. Refused calls are not recorded, so `calls.size()` stays at the limit and
  // later calls fail as well.
  int fail_at = -1;

  fmt::Result write_str(Str s) override {
    if (fail_at >= 0 && static_cast<int>(calls.size()) >= fail_at) return fmt::err();
    // The "s:" and "c:" tags keep the two entry points apart in `calls`, because `text` alone
    // cannot show how the output was split into writes.
    calls.push_back("s:" + S(s));
    text += S(s);
    return fmt::ok();
  }
  fmt::Result write_char(char32_t c) override {
    if (fail_at >= 0 && static_cast<int>(calls.size()) >= fail_at) return fmt::err();
    // Four bytes hold the longest UTF-8 encoding of a character.
    char buf[4];
    usize n = vela::core::char_::encode_utf8(c, buf);
    calls.push_back("c:" + std::string(buf, n));
    text += std::string(buf, n);
    return fmt::ok();
  }
};

// Options as a placeholder would set them: fill, alignment (3 = none), flags, width and
// precision (negative = not given).
fmt::FormattingOptions opts(char32_t fill, u32 align, u32 extra, int width, int precision) {
  // The default word is replaced rather than extended, since or-ing a new fill or alignment into
  // bits already set would mix the two values. Zero counts as given: a precision of 0 sets
  // PRECISION and cuts the text to nothing, while -1 leaves the flag clear. Counts must fit in 16
  // bits or the casts truncate them.
  fmt::FormattingOptions o;
  o.flags = fmt::flags::ALWAYS_SET | (align << fmt::flags::ALIGN_SHIFT) | fill | extra;
  if (width >= 0) {
    o.flags |= fmt::flags::WIDTH;
    o.width = static_cast<u16>(width);
  }
  if (precision >= 0) {
    o.flags |= fmt::flags::PRECISION;
    o.precision = static_cast<u16>(precision);
  }
  return o;
}

// Runs `body` on a fresh sink and formatter and returns the text it produced. The options are
// compared afterwards to catch an operation that changes them for its own use, such as zero
// padding, and returns without putting them back. EXPECT is used because the ASSERT macros cannot
// appear in a function that returns a value.
template <class F>
std::string with(fmt::FormattingOptions o, F&& body) {
  RecordingSink sink;
  fmt::Formatter f(sink, o);
  EXPECT_TRUE(body(f).is_ok());
  EXPECT_EQ(f.options(), o) << "options must be restored";
  return sink.text;
}

constexpr u32 LEFT = 0, RIGHT = 1, CENTER = 2, NONE = 3;

TEST(FmtOptions, DefaultFlagsWord) {
  fmt::FormattingOptions o;
  // The low bits 0x20 are the space used as fill, and the alignment field holds 3, which reads
  // back as None. Width and precision bits are clear, so the stored counts are ignored.
  EXPECT_EQ(o.flags, 0xE0000020u);
  RecordingSink sink;
  fmt::Formatter f(sink);
  EXPECT_EQ(f.fill(), U' ');
  EXPECT_TRUE(f.align().is_none());
  EXPECT_TRUE(f.width().is_none());
  EXPECT_TRUE(f.precision().is_none());
  EXPECT_FALSE(f.flag_plus() || f.flag_minus() || f.flag_alternate() || f.flag_zero_pad() ||
               f.flag_debug_lower_hex() || f.flag_debug_upper_hex());
}

TEST(FmtOptions, QueriesReadTheirBits) {
  RecordingSink sink;
  // The fill, the alignment and the six flags share one word, so setting them all together shows
  // that no field spills into another.
  fmt::Formatter f(sink, opts(U'é', CENTER, 0x07E00000, 7, 3));  // bits 21-26 all set
  EXPECT_EQ(f.fill(), U'é');
  ASSERT_TRUE(f.align().is_some());
  EXPECT_EQ(*f.align(), fmt::Alignment::Center);
  EXPECT_EQ(*f.width(), 7u);
  EXPECT_EQ(*f.precision(), 3u);
  EXPECT_TRUE(f.flag_plus() && f.flag_minus() && f.flag_alternate() && f.flag_zero_pad() &&
              f.flag_debug_lower_hex() && f.flag_debug_upper_hex());
}

// Precision cuts first and width then pads what is left: "abc" with width 5 and precision 1
// becomes "a" and four spaces. Centering halves the padding rounding down, so width 7 around "ab"
// leaves 5 cells, 2 before and 3 after.
TEST(FmtPad, WidthAlignmentAndPrecision) {
  struct Case {
    fmt::FormattingOptions o;
    const char* in;
    const char* out;
  } cases[] = {
      {opts(' ', NONE, 0, 5, -1), "ab", "ab   "},  // text defaults to Left
      {opts(' ', RIGHT, 0, 5, -1), "ab", "   ab"},
      {opts(' ', CENTER, 0, 5, -1), "ab", " ab  "},  // the odd cell goes after
      {opts('*', CENTER, 0, 7, -1), "ab", "**ab***"},
      {opts(' ', NONE, 0, -1, 2), "héllo", "hé"},  // the cut counts characters
      {opts(' ', NONE, 0, 5, 1), "abc", "a    "},
      {opts(' ', NONE, 0, 4, -1), "é", "é   "},   // width counts characters
      {opts(' ', NONE, 0, 2, -1), "abc", "abc"},  // never truncated by width
      {opts(' ', NONE, fmt::flags::SIGN_AWARE_ZERO_PAD, 5, -1), "ab", "ab   "},  // '0' ignored
      {opts(' ', NONE, 0, -1, 0), "abc", ""},
  };
  for (auto& c : cases) {
    EXPECT_EQ(with(c.o, [&](fmt::Formatter& f) { return f.pad(c.in); }), c.out) << c.in;
  }
  // A multi-byte fill; the text itself is longer than 32 bytes so counting takes the word path.
  std::string long_text(40, 'a');
  // This makes 41 characters in 42 bytes. Width 50 therefore needs 9 fill characters, where
  // counting bytes would give 8.
  long_text += "é";
  std::string expect;
  for (int i = 0; i < 9; ++i) expect += "→";
  expect += long_text;
  EXPECT_EQ(with(opts(U'→', RIGHT, 0, 50, -1),
                 [&](fmt::Formatter& f) { return f.pad(Str(long_text.data(), long_text.size())); }),
            expect);
}

TEST(FmtPad, FastPathIsOneWrite) {
  RecordingSink sink;
  fmt::Formatter f(sink);
  ASSERT_TRUE(f.pad("abc").is_ok());
  // The calls are compared, not the text, because writing character by character or adding empty
  // padding writes would yield the same text.
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"s:abc"}));
}

// Sign and prefix count towards the width: "-" and "42" take 3 of 5 cells, leaving two zeros for
// "-0042", and "0x" with "ff" takes 4 of 6. The '0' flag overrides both fill and alignment. A
// prefix is passed in regardless of '#', but is neither written nor counted without it.
TEST(FmtPadIntegral, SignPrefixZerosAndPadding) {
  using namespace fmt::flags;
  struct Case {
    fmt::FormattingOptions o;
    bool nonneg;
    const char* prefix;
    const char* digits;
    const char* out;
  } cases[] = {
      {opts(' ', NONE, SIGN_AWARE_ZERO_PAD, 5, -1), false, "", "42", "-0042"},
      {opts(' ', NONE, SIGN_PLUS | SIGN_AWARE_ZERO_PAD, 5, -1), true, "", "42", "+0042"},
      {opts(' ', NONE, ALTERNATE | SIGN_AWARE_ZERO_PAD, 6, -1), true, "0x", "ff", "0x00ff"},
      {opts('*', LEFT, SIGN_AWARE_ZERO_PAD, 5, -1), true, "", "7", "00007"},  // fill ignored
      {opts('*', CENTER, 0, 7, -1), true, "", "42", "**42***"},
      {opts(' ', NONE, 0, 6, -1), false, "", "42", "   -42"},  // numbers default to Right
      {opts(' ', LEFT, SIGN_PLUS, 6, -1), true, "", "42", "+42   "},
      {opts(' ', NONE, 0, 6, -1), true, "0x", "ff", "    ff"},  // prefix only with '#'
      {opts(' ', NONE, ALTERNATE, 6, -1), true, "0x", "ff", "  0xff"},
      {opts(' ', NONE, ALTERNATE, 2, -1), false, "0x", "ff", "-0xff"},  // wider than width
      {opts(' ', NONE, 0, -1, 3), true, "", "12345", "12345"},          // precision plays no part
  };
  for (auto& c : cases) {
    EXPECT_EQ(
        with(c.o, [&](fmt::Formatter& f) { return f.pad_integral(c.nonneg, c.prefix, c.digits); }),
        c.out)
        << c.out;
  }
}

TEST(FmtPadIntegral, ErrorStopsOutput) {
  RecordingSink sink;
  // Width 6 around "42" calls for four spaces in front, each written by its own call. The failure
  // thus falls inside the padding, before any digit is reached.
  sink.fail_at = 2;  // the third write fails
  fmt::Formatter f(sink, opts(' ', NONE, 0, 6, -1));
  EXPECT_TRUE(f.pad_integral(true, "", "42").is_err());
  EXPECT_EQ(sink.text, "  ");
}

TEST(FmtNumberParts, PaddingZerosAndParts) {
  using namespace fmt::flags;
  static const vela::u8 mant[] = {'1', '.', '5'};
  static const vela::u8 tail[] = {'e', '3'};
  nf::Part parts[] = {nf::Part::copy(vela::Slice<vela::u8>(mant, 3)),
                      nf::Part::zero(70),
                      nf::Part::num(9),
                      nf::Part::num(65535),
                      nf::Part::num(10),
                      nf::Part::copy(vela::Slice<vela::u8>(tail, 2))};
  nf::Formatted number{"-", vela::Slice<nf::Part>(parts, 6)};
  std::string body = "1.5" + std::string(70, '0') + "96553510e3";
  // The length counts rendered characters, not parts: 1 for the sign, then 3 + 70 + 1 + 5 + 2 + 2,
  // which is 84.
  EXPECT_EQ(number.len(), 1 + body.size());
  EXPECT_EQ(parts[3].len(), 5u);
  EXPECT_EQ(parts[4].len(), 2u);

  // The sign is call 0 and "1.5" is call 1, so the run of zeros begins at call 2.
  RecordingSink sink;
  fmt::Formatter plain(sink);
  ASSERT_TRUE(plain.write_number_parts(number).is_ok());
  EXPECT_EQ(sink.text, "-" + body);
  // 70 zeros are written as one 64-character chunk and a rest of 6.
  EXPECT_EQ(sink.calls[2], "s:" + std::string(64, '0'));
  EXPECT_EQ(sink.calls[3], "s:" + std::string(6, '0'));

  nf::Part small[] = {nf::Part::num(42)};
  nf::Formatted n42{"-", vela::Slice<nf::Part>(small, 1)};
  EXPECT_EQ(
      with(opts(' ', NONE, 0, 6, -1), [&](fmt::Formatter& f) { return f.pad_number_parts(n42); }),
      "   -42");
  // With the '0' flag the '*' fill and Left alignment give way: the sign is written first, then
  // three zeros bring "-42" to 6 characters.
  EXPECT_EQ(with(opts('*', LEFT, SIGN_AWARE_ZERO_PAD, 6, -1),
                 [&](fmt::Formatter& f) { return f.pad_number_parts(n42); }),
            "-00042");
  // A width below the rendered length of 3 adds no zeros and cuts nothing.
  EXPECT_EQ(with(opts(' ', NONE, SIGN_AWARE_ZERO_PAD, 1, -1),
                 [&](fmt::Formatter& f) { return f.pad_number_parts(n42); }),
            "-42");
  EXPECT_EQ(
      with(opts(' ', NONE, 0, -1, -1), [&](fmt::Formatter& f) { return f.pad_number_parts(n42); }),
      "-42");
}

TEST(FmtWritePadding, PreAndPostSplit) {
  RecordingSink sink;
  fmt::Formatter f(sink, opts('-', NONE, 0, -1, -1));
  // No alignment is set in the options, so the Center passed as default applies: 5 / 2 = 2 fill
  // characters go out now. The other 3 are handed back and reach the sink when the caller writes
  // them after its content.
  auto post = f.write_padding(5, fmt::Alignment::Center);
  ASSERT_TRUE(post.is_ok());
  EXPECT_EQ(sink.text, "--");
  EXPECT_EQ(post->padding, 3);
  EXPECT_EQ(post->fill, U'-');
}

TEST(FmtSimple, BoolCharUnitError) {
  // Booleans and characters go through the same padding rules as text: the default is Left, as in
  // "x  ", and a precision of 0 removes the single character.
  EXPECT_EQ(S(vela::format("{}|{:>6}|{:?}", true, false, true)), "true| false|true");
  EXPECT_EQ(S(vela::format("[{}][{:3}][{:.0}][{:^5}]", U'é', U'x', U'x', U'€')),
            "[é][x  ][][  €  ]");
  EXPECT_EQ(S(vela::format("{:?}|{:>4?}", vela::Unit{}, vela::Unit{})), "()|  ()");
  fmt::Error e;
  EXPECT_EQ(S(vela::format("{}", e)), "an error occurred when formatting an argument");
  EXPECT_EQ(S(vela::format("{:>7?}", e)), "Error");  // Debug writes without padding

  // A char without width or precision is one write_char call.
  RecordingSink sink;
  fmt::Formatter f(sink);
  ASSERT_TRUE(fmt::Display<char32_t>::fmt(U'é', f).is_ok());
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"c:é"}));
}

// Has the type-erased shape that `fmt::Argument` stores. The cast is unchecked, so the pointer
// paired with it must refer to a u32.
fmt::Result fmt_u32(const void* p, fmt::Formatter& f) {
  return fmt::Display<u32>::fmt(*static_cast<const u32*>(p), f);
}

// Piece i is written before argument i, and one piece more than there are arguments becomes the
// tail. The recorded calls are compared because a skipped empty piece and a written one give the
// same text.
TEST(FmtWrite, PiecesAndArgumentsInOrder) {
  u32 a = 1, b = 2;
  fmt::Argument args[] = {fmt::Argument(&a, fmt_u32), fmt::Argument(&b, fmt_u32)};
  {
    // A leading empty piece is skipped; a trailing piece is written.
    Str pieces[] = {"", "-", "!"};
    RecordingSink sink;
    ASSERT_TRUE(fmt::write(sink, fmt::Arguments::new_v1(pieces, args)).is_ok());
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"s:1", "s:-", "s:2", "s:!"}));
  }
  {
    // The trailing piece is written even when it is empty.
    Str pieces[] = {"x", "y", ""};
    RecordingSink sink;
    ASSERT_TRUE(fmt::write(sink, fmt::Arguments::new_v1(pieces, args)).is_ok());
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"s:x", "s:1", "s:y", "s:2", "s:"}));
  }
  {
    // No pieces and no arguments: nothing at all.
    RecordingSink sink;
    auto empty = fmt::Arguments::new_const({});
    ASSERT_TRUE(fmt::write(sink, empty).is_ok());
    EXPECT_TRUE(sink.calls.empty());
    // Empty Arguments still count as static text: the result is Some holding an empty string, not
    // None.
    ASSERT_TRUE(empty.static_text().is_some());
    EXPECT_TRUE(empty.static_text()->is_empty());
  }
}

TEST(FmtWrite, PlaceholdersResolveCounts) {
  u32 v = 7;
  // Entry 0 is the value; entries 1 and 2 are counts, reachable by index from a placeholder and
  // not printed themselves.
  fmt::Argument args[] = {fmt::Argument(&v, fmt_u32), fmt::Argument::from_usize(4),
                          fmt::Argument::from_count(2)};
  fmt::Placeholder ph[] = {
      // width from entry 1, reused value
      {fmt::Count::implied(), fmt::Count::param(1), 0, fmt::flags::DEFAULT | fmt::flags::WIDTH},
      // literal width 3, left aligned with '*'
      {fmt::Count::implied(), fmt::Count::is(3), 0,
       fmt::flags::with_align(fmt::flags::with_fill(fmt::flags::DEFAULT, U'*'),
                              fmt::Alignment::Left) |
           fmt::flags::WIDTH},
      // width from entry 2 with the '0' flag
      {fmt::Count::implied(), fmt::Count::param(2), 0,
       fmt::flags::DEFAULT | fmt::flags::WIDTH | fmt::flags::SIGN_AWARE_ZERO_PAD},
  };
  // There is one piece per placeholder and no tail, which is why the expected text ends without a
  // closing bracket.
  Str pieces[] = {"[", "][", "]["};
  RecordingSink sink;
  auto a = fmt::Arguments::new_v1_formatted(pieces, args, ph);
  ASSERT_TRUE(fmt::write(sink, a).is_ok());
  EXPECT_EQ(sink.text, "[   7][7**][07");
}

TEST(FmtWrite, SinkErrorEndsTheWalk) {
  u32 a = 1;
  fmt::Argument args[] = {fmt::Argument(&a, fmt_u32)};
  Str pieces[] = {"a", "b"};
  RecordingSink sink;
  // The piece "a" is the one write that succeeds; the argument's "1" is refused, and that error
  // comes back out of `fmt::write`.
  sink.fail_at = 1;
  EXPECT_TRUE(fmt::write(sink, fmt::Arguments::new_v1(pieces, args)).is_err());
  EXPECT_EQ(sink.text, "a");
}

// Text without arguments gets its exact length, 3 here. With arguments the literal bytes are
// doubled, 7 to 14 and 16 to 32, but a string that opens with an argument and has just 6 literal
// bytes gives 0, leaving the size to be found while writing.
TEST(FmtArguments, StaticTextAndCapacityHint) {
  u32 a = 1;
  fmt::Argument one[] = {fmt::Argument(&a, fmt_u32)};
  Str p06[] = {"", "abcdef"};
  Str p7[] = {"abcdefg"};
  Str p3[] = {"abc"};
  Str p15[] = {"", "0123456789abcdef"};
  EXPECT_EQ(fmt::Arguments::new_v1(p06, one).capacity_hint(), 0u);
  EXPECT_EQ(fmt::Arguments::new_v1(p7, one).capacity_hint(), 14u);
  EXPECT_EQ(fmt::Arguments::new_const(p3).capacity_hint(), 3u);
  EXPECT_EQ(fmt::Arguments::new_v1(p15, one).capacity_hint(), 32u);  // 16 literal bytes: 2x

  ASSERT_TRUE(fmt::Arguments::new_const(p3).static_text().is_some());
  EXPECT_EQ(S(*fmt::Arguments::new_const(p3).static_text()), "abc");
  // A single piece is not enough for static text; the argument after it rules that out.
  EXPECT_TRUE(fmt::Arguments::new_v1(p7, one).static_text().is_none());
}

TEST(FmtArguments, DisplayIgnoresOuterOptions) {
  u32 a = 5;
  fmt::Argument args[] = {fmt::Argument(&a, fmt_u32)};
  Str pieces[] = {"n="};
  auto inner = fmt::Arguments::new_v1(pieces, args);
  // Nested Arguments are rendered by a fresh formatter, so the outer width pads neither the whole
  // text, which would gain 7 spaces, nor the number inside it.
  EXPECT_EQ(S(vela::format("[{:>10}]", inner)), "[n=5]");
  EXPECT_EQ(S(vela::format("[{:>10?}]", inner)), "[n=5]");
}

// The message of the panic that `f` raises, or "" when it returns normally.
template <class F>
std::string panic_message(F&& f) {
  auto r = vela::std::panic::catch_unwind(f);
  if (r.is_ok()) return "";
  // A payload is matched by its exact type, so both string types a message can arrive in are tried
  // in turn.
  if (auto* s = r.error().template downcast_ref<Str>()) return S(*s);
  if (auto* s = r.error().template downcast_ref<vela::String>()) return S(*s);
  return "<other payload>";
}

// 65535 is the largest count a 16-bit field holds, so it passes and 70000 does not.
TEST(FmtArgument, CountAboveU16Panics) {
  EXPECT_EQ(panic_message([] { (void)fmt::Argument::from_usize(70000); }),
            "Formatting argument out of range");
  EXPECT_EQ(panic_message([] { (void)fmt::Argument::from_usize(65535); }), "");
  usize big = 70000;
  // The same check is reached through the front end: `to_count` maps 70000 to 65536, which
  // `from_usize` then rejects. The value is known only at run time, so this cannot be a compile
  // error as a literal width would be.
  EXPECT_EQ(panic_message([&] { (void)vela::format("{:1$}", 1, big); }),
            "Formatting argument out of range");
}

// `fmt::write` can return an error, but `format` returns a String and has no way to report one, so
// a failure that did not come from the sink becomes a panic.
TEST(FmtFormat, FormatInnerPanicsOnBrokenImplementation) {
  EXPECT_EQ(panic_message([] {
              // The function ignores its value pointer, so any address will do; that of `args` is
              // already valid inside its own initializer.
              fmt::Argument args[] = {
                  fmt::Argument(&args, [](const void*, fmt::Formatter&) { return fmt::err(); })};
              Str pieces[] = {"x"};
              (void)vela::alloc::fmt::format(fmt::Arguments::new_v1(pieces, args));
            }),
            "a formatting trait implementation returned an error when the underlying stream did "
            "not: Error");
}

TEST(FmtFormat, StringSinkAndStaticText) {
  EXPECT_EQ(S(vela::format("plain text")), "plain text");
  // An empty literal compiles to no pieces and no entries.
  EXPECT_EQ(S(vela::format("")), "");
  vela::String s = vela::String::from("ab");
  // The writer appends to `s` itself and keeps the "ab" already there. The later `vela::write`
  // continues on the same String, so the final text shows all writes in order.
  vela::alloc::string::StringWriter w(s);
  ASSERT_TRUE(w.write_char(U'€').is_ok());
  ASSERT_TRUE(w.write_str("cd").is_ok());
  ASSERT_TRUE(vela::write(s, "{}{}", 1, vela::String::from("z")).is_ok());
  EXPECT_EQ(S(s), "ab€cd1z");
  EXPECT_EQ(S(vela::format("[{:>4}]", vela::String::from("ab"))), "[  ab]");
}

}  // namespace
