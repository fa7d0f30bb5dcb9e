// The compile-time front end: the shapes of the Arguments it builds, the format-string syntax,
// and user types taking part through the trait templates.

#include "vela/format.h"

#include <gtest/gtest.h>

#include <string>

#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/payloads.h"

namespace {

using vela::Str;
using vela::String;
using vela::u32;
using vela::usize;
namespace fmt = vela::core::fmt;

std::string S(const String& s) {
  return std::string(s.data(), s.len());
}
std::string S(Str s) {
  return std::string(s.data(), s.len());
}

TEST(FmtFrontEnd, DefaultPlaceholdersNeedNoRecords) {
  int one = 1;
  bool yes = true;
  auto a = vela::format_args("x={} y={:?}!", one, yes);
  const fmt::Arguments& args = a;
  EXPECT_TRUE(args.placeholders().is_none());
  ASSERT_EQ(args.pieces().len(), 3u);
  EXPECT_EQ(S(args.pieces()[0]), "x=");
  EXPECT_EQ(S(args.pieces()[2]), "!");
  EXPECT_EQ(args.args().len(), 2u);

  auto b = vela::format_args("{}{}", one, one);  // no trailing piece, empty leading pieces
  EXPECT_EQ(b.arguments().pieces().len(), 2u);
  EXPECT_TRUE(b.arguments().pieces()[0].is_empty());

  auto c = vela::format_args("just text");
  ASSERT_TRUE(c.arguments().static_text().is_some());
  EXPECT_EQ(S(*c.arguments().static_text()), "just text");
  auto d = vela::format_args("");
  EXPECT_EQ(d.arguments().pieces().len(), 0u);
}

TEST(FmtFrontEnd, RecordsForOptionsAndPositions) {
  // The Arguments refer to the arguments, so these outlive the bound values.
  int ten = 10, twenty = 20;
  auto a = vela::format_args("{1} {0} {0:x}", ten, twenty);
  ASSERT_TRUE(a.arguments().placeholders().is_some());
  // Argument 0 is used with two traits, so it has two entries; three entries in all.
  EXPECT_EQ(a.arguments().args().len(), 3u);
  EXPECT_EQ(S(vela::alloc::fmt::format(a)), "20 10 a");

  auto b = vela::format_args("{:>5}", ten);
  ASSERT_TRUE(b.arguments().placeholders().is_some());
  const fmt::Placeholder& p = (*b.arguments().placeholders())[0];
  EXPECT_EQ(p.flags, 0xA0000020u | fmt::flags::WIDTH);  // Right, space fill, width given
  EXPECT_EQ(p.width.tag, fmt::Count::Is);
  EXPECT_EQ(p.width.value, 5u);
  EXPECT_EQ(p.precision.tag, fmt::Count::Implied);

  // A count argument becomes a count entry; the value and its count are distinct entries.
  int seven = 7, four = 4;
  auto c = vela::format_args("{:1$}|", seven, four);
  ASSERT_TRUE(c.arguments().placeholders().is_some());
  const fmt::Placeholder& q = (*c.arguments().placeholders())[0];
  EXPECT_EQ(q.width.tag, fmt::Count::Param);
  EXPECT_TRUE(c.arguments().args()[q.width.value].is_count());
  EXPECT_EQ(c.arguments().args()[q.width.value].count(), 4);
}

TEST(FmtFrontEnd, Syntax) {
  struct Case {
    String got;
    const char* want;
  } cases[] = {
      {vela::format("{{}}"), "{}"},
      {vela::format("a{{b}}c"), "a{b}c"},
      {vela::format("{{{}}}", 5), "{5}"},
      {vela::format("}}{{x{{{{y}}"), "}{x{{y}"},
      {vela::format("{:é^7}", 42), "éé42ééé"},
      {vela::format("{:<<4}", 1), "1<<<"},
      {vela::format("{0:1$}|{0:<1$}|", 7, 4), "   7|7   |"},
      {vela::format("{:1$}|{}|", 7, 4), "   7|4|"},  // a count does not take an implicit slot
      {vela::format("{:.*}|", 2, "abcdef"), "ab|"},
      {vela::format("{0:.1$}|{0:>2$.1$}", "abcdef", 3, 6), "abc|   abc"},
      {vela::format("{:.3$}{}{}", "abcdef", U'x', 1u, 2), "abx1"},
      {vela::format("{2}{1}{0}", U'a', "b", 3), "3ba"},
      {vela::format("{:0$}", 5), "    5"},
      {vela::format("{:05}|{:<05}|{:^+05}", -3, 3, 3), "-0003|00003|+0003"},
      {vela::format("{:#?}", 1), "1"},
      {vela::format("{:-}", 1), "1"},
      {vela::format("{:x?} {:X?}", 255u, 255u), "ff FF"},
      {vela::format("{0:e} {0:E}", 1500), "1.5e3 1.5E3"},
      {vela::format("{:b}{:o}", 2, 8), "1010"},
  };
  for (auto& c : cases) EXPECT_EQ(S(c.got), c.want);
}

TEST(FmtFrontEnd, NewlineForms) {
  String s;
  ASSERT_TRUE(vela::writeln(s, "a{}b", 1).is_ok());
  ASSERT_TRUE(vela::writeln(s, "").is_ok());
  ASSERT_TRUE(vela::writeln(s, "{}", 2).is_ok());
  ASSERT_TRUE(vela::writeln(s, "x{{").is_ok());
  EXPECT_EQ(S(s), "a1b\n\n2\nx{\n");
}

// Strings that need more pieces and records than their argument count suggests: an argument
// used many times or with many traits, and escaped braces, which split the text.
TEST(FmtFrontEnd, RoomComesFromTheString) {
  int i = 10;
  struct Case {
    String got;
    const char* want;
  } cases[] = {
      {vela::format("{0}{0}{0}{0}", i), "10101010"},
      {vela::format("{0} {0:?} {0:x} {0:#b}", i), "10 10 a 0b1010"},
      {vela::format("a{{b}}c{{d}}e{{f}}g{}", i), "a{b}c{d}e{f}g10"},
      {vela::format("set {{1}}, {{2}}, {{3}}"), "set {1}, {2}, {3}"},
  };
  for (auto& c : cases) EXPECT_EQ(S(c.got), c.want);
}

// More records than a call site builds at once: the rest is rendered in chunks, with the same
// text, the same trailing piece and the same errors as in one pass.
#define VELA_T4(x) x x x x
#define VELA_T16(x) VELA_T4(VELA_T4(x))

TEST(FmtFrontEnd, ManyPlaceholdersRenderInChunks) {
  int seven = 7;
  std::string want;
  for (int k = 0; k < 32; ++k) want += "  7|x|";
  EXPECT_EQ(S(vela::format(VELA_T16("{0:>3}|{1}|") VELA_T16("{0:>3}|{1}|"), seven, U'x')), want);
  std::string braces;
  for (int k = 0; k < 16; ++k) braces += "a{";
  for (int k = 0; k < 16; ++k) braces += "b}";
  EXPECT_EQ(S(vela::format(VELA_T16("a{{") VELA_T16("b}}"))), braces);

  String line;
  ASSERT_TRUE(vela::writeln(line, VELA_T16("{0}{{") VELA_T4("-{0}"), seven).is_ok());
  std::string want_line;
  for (int k = 0; k < 16; ++k) want_line += "7{";
  for (int k = 0; k < 4; ++k) want_line += "-7";
  EXPECT_EQ(S(line), want_line + "\n");

  // format_args keeps what it needs: the Arguments outlive the call that built them.
  auto args = vela::format_args(VELA_T16("[{0}]") VELA_T4("({0:?})"), seven);
  std::string want_args;
  for (int k = 0; k < 16; ++k) want_args += "[7]";
  for (int k = 0; k < 4; ++k) want_args += "(7)";
  EXPECT_EQ(S(vela::alloc::fmt::format(args)), want_args);

  struct FailsLate final : fmt::Write {
    usize left = 40;  // the 41st write, in the second chunk, fails
    fmt::Result write_str(Str) override { return left-- == 0 ? fmt::err() : fmt::ok(); }
  } late;
  EXPECT_TRUE(vela::write(late, VELA_T16("{0}.") VELA_T16("{0}."), seven).is_err());
  EXPECT_EQ(late.left, static_cast<usize>(-1));  // nothing written after the failure

  auto caught =
      vela::std::panic::catch_unwind([&] { vela::panic(VELA_T16("{0}") VELA_T4("!{0}"), seven); });
  ASSERT_TRUE(caught.is_err());
  Str text =
      vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(caught.error()));
  EXPECT_EQ(S(text), std::string(16, '7') + "!7!7!7!7");
}

// A literal beyond 512 bytes holds up to 255 placeholders and escaped braces, and its text can
// be as long as 65535 bytes.
#define VELA_T3(x) x x x
#define VELA_T255(x) VELA_T3(VELA_T3(VELA_T3(VELA_T3(VELA_T3(x))))) VELA_T4(VELA_T3(x))
#define VELA_X1 "x"
#define VELA_X2 VELA_X1 VELA_X1
#define VELA_X4 VELA_X2 VELA_X2
#define VELA_X8 VELA_X4 VELA_X4
#define VELA_X16 VELA_X8 VELA_X8
#define VELA_X32 VELA_X16 VELA_X16
#define VELA_X64 VELA_X32 VELA_X32
#define VELA_X128 VELA_X64 VELA_X64
#define VELA_X256 VELA_X128 VELA_X128
#define VELA_X512 VELA_X256 VELA_X256
#define VELA_X1024 VELA_X512 VELA_X512
#define VELA_X2048 VELA_X1024 VELA_X1024
#define VELA_X4096 VELA_X2048 VELA_X2048
#define VELA_X8192 VELA_X4096 VELA_X4096
#define VELA_X16384 VELA_X8192 VELA_X8192
#define VELA_X32768 VELA_X16384 VELA_X16384

TEST(FmtFrontEnd, LongLiteralsUpToTheLimits) {
  int seven = 7;
  EXPECT_EQ(S(vela::format(VELA_T255("{0}"), seven)), std::string(255, '7'));
  String line;
  ASSERT_TRUE(vela::writeln(line, VELA_T255("{0}"), seven).is_ok());
  EXPECT_EQ(S(line), std::string(255, '7') + "\n");

  String longest =
      vela::format(VELA_X32768 VELA_X16384 VELA_X8192 VELA_X4096 VELA_X2048 VELA_X1024 VELA_X512
                       VELA_X256 VELA_X128 VELA_X64 VELA_X32 VELA_X16 VELA_X8 VELA_X4 VELA_X1 "{}",
                   seven);
  EXPECT_EQ(S(longest), std::string(65533, 'x') + "7");
}

struct Point {
  int x, y;
};

}  // namespace

// A user type takes part by specializing the traits.
template <>
struct vela::core::fmt::Display<Point> {
  static Result fmt(const Point& p, Formatter& f) { return vela::write(f, "({}, {})", p.x, p.y); }
};
template <>
struct vela::core::fmt::Debug<Point> {
  static Result fmt(const Point& p, Formatter& f) {
    return f.debug_struct_field2_finish("Point", "x", p.x, "y", p.y);
  }
};

namespace {

TEST(FmtFrontEnd, UserTypes) {
  Point p{1, -2};
  // A nested write uses fresh options: the outer width does not apply to the parts.
  EXPECT_EQ(S(vela::format("{}|{:>20}", p, p)), "(1, -2)|(1, -2)");
  EXPECT_EQ(S(vela::format("{:?}", p)), "Point { x: 1, y: -2 }");
}

// A sink that fails every write: errors come back through vela::write unchanged.
struct FailingSink : fmt::Write {
  fmt::Result write_str(Str) override { return fmt::err(); }
};

TEST(FmtFrontEnd, WriteToAnySink) {
  FailingSink bad;
  EXPECT_TRUE(vela::write(bad, "{}", 1).is_err());
  EXPECT_TRUE(vela::write(bad, "").is_ok());  // nothing to write, nothing fails

  String s = String::from(">");
  vela::alloc::string::StringWriter w(s);
  fmt::Write& sink = w;
  ASSERT_TRUE(vela::write(sink, "{:?}{}", vela::Unit{}, "z").is_ok());
  const char* cstr = "c";
  ASSERT_TRUE(vela::write(sink, "{}", cstr).is_ok());
  EXPECT_EQ(S(s), ">()zc");
}

TEST(FmtFrontEnd, FormatStringRecordsItsLocation) {
  vela::PanicFormatString<vela::fmt_frontend::size_class_of(sizeof("{}")), int> fs("{}");
  int line = __LINE__ - 1;
  EXPECT_EQ(fs.location().line, static_cast<u32>(line));
  EXPECT_NE(S(fs.location().file).find("format_test.cpp"), std::string::npos);
}

// Including vela/format.h is enough to format the library's own types, floats included.
TEST(FmtFrontEnd, TheHeaderAloneFormatsTheLibraryTypes) {
  vela::core::option::Option<int> some = vela::core::option::Some(3);
  const vela::u8 bytes[] = {1, 255};
  EXPECT_EQ(S(vela::format("{} {:?} {:e} {:?} {:?} {:?}", 1.5, 0.1f, 1234.5, some, U'\u00e9',
                           vela::Slice<vela::u8>(bytes))),
            "1.5 0.1 1.2345e3 Some(3) '\u00e9' [1, 255]");
}

}  // namespace
