// The frame formatter's lines, file-name shortening, the Display and Debug forms of Backtrace
// and its parts, where a capture's frames start, and /proc/self/maps lines.
#include "vela/std/backtrace/backtrace.h"

#include <string>

#include <gtest/gtest.h>

#include "vela/alloc/fmt/front_end.h"
#include "vela/alloc/fmt/string_write.h"
#include "vela/core/fmt/formatter.h"
#include "vela/std/backtrace/fmt.h"
#include "vela/std/backtrace/symbol_name.h"
#include "vela/std/backtrace/symbolize/maps.h"

namespace {

using vela::Slice;
using vela::u8;
using vela::core::option::None;
using vela::core::option::Option;
using vela::std::backtrace::BacktraceFmt;
using vela::std::backtrace::FileName;
using vela::std::backtrace::PrintFmt;
using vela::std::backtrace::SymbolName;

// Copies by pointer and length, so the text needs no terminator and an embedded zero byte would
// survive into the comparison.
std::string str(const vela::alloc::string::String& s) {
  return std::string(s.as_str().data(), s.as_str().len());
}

// Borrows the characters up to the first zero byte, leaving the terminator out; the text must
// outlive the slice, which string literals do.
Slice<u8> bytes(const char* s) {
  return Slice<u8>(reinterpret_cast<const u8*>(s), __builtin_strlen(s));
}

// One frame through the formatter: each (name, file, line, column) as a symbol.
struct Sym {
  // Null means that resolution found no name, which is passed on as a null SymbolName pointer and
  // not as an empty name.
  const char* name;
  // Null leaves the file none, so no "at" line is expected for the symbol.
  const char* file;
  Option<vela::u32> line;
  Option<vela::u32> column;
};
// Drives a single BacktraceFmt over all the frames, so that numbering carries from one to the
// next, and returns the text. Every symbol gets the same `ip`, and a null `cwd` means that no
// directory is known for shortening file names.
std::string format_frames(PrintFmt format, const char* cwd,
                          std::initializer_list<std::initializer_list<Sym>> frames,
                          vela::usize ip = 0x55d0c3a4b123) {
  // Each object here works on the one declared before it, so the text gathers in `out` and this
  // order of declaration has to stay.
  vela::alloc::string::String out;
  vela::alloc::string::StringWriter sink(out);
  vela::core::fmt::Formatter f(sink);
  Option<vela::std::path::Path> dir;
  if (cwd != nullptr) dir = vela::std::path::Path(cwd);
  BacktraceFmt bt(f, format, dir);
  for (const auto& frame : frames) {
    // The begin and end calls bracket one physical frame: the first symbol between them gets the
    // number, and later ones are printed as its continuation lines.
    bt.begin_frame();
    for (const Sym& s : frame) {
      Option<FileName> file;
      if (s.file != nullptr) file = FileName{false, bytes(s.file)};
      if (s.name != nullptr) {
        SymbolName name(bytes(s.name));
        EXPECT_TRUE(bt.symbol(ip, &name, file, s.line, s.column).is_ok());
      } else {
        EXPECT_TRUE(bt.symbol(ip, nullptr, file, s.line, s.column).is_ok());
      }
    }
    bt.end_frame();
  }
  return str(out);
}

TEST(BacktraceFmt, ShortFormLines) {
  // A frame with three functions (two inlined into the third): one numbered line and two
  // continuation lines, each followed by its "at" line; the next frame takes the next number.
  std::string text =
      format_frames(PrintFmt::Short, "/src/proj",
                    {{{"_ZN3app5inner17h0123456789abcdefE", "/src/proj/src/a.cpp", 7u, 5u},
                      {"_ZN3app6middle17h0123456789abcdefE", "/src/proj/src/a.cpp", 12u, None},
                      {"_ZN3app5outer17h0123456789abcdefE", "/src/proj/src/b.cpp", 30u, 9u}},
                     {{"main", "/usr/src/libc.c", 99u, 1u}}});
  EXPECT_EQ(text,
            "   0: app::inner\n"
            "             at ./src/a.cpp:7:5\n"
            "      app::middle\n"
            "             at ./src/a.cpp:12\n"
            "      app::outer\n"
            "             at ./src/b.cpp:30:9\n"
            "   1: main\n"
            "             at /usr/src/libc.c:99:1\n");
}

TEST(BacktraceFmt, FullFormLines) {
  std::string text =
      format_frames(PrintFmt::Full, "/src/proj",
                    {{{"_ZN3app5inner17h0123456789abcdefE", "/src/proj/src/a.cpp", 7u, 5u},
                      {"_ZN3app5outer17h0123456789abcdefE", nullptr, None, None}}});
  // The address has 14 characters and is padded to 18, hence four extra spaces before it. The
  // continuation name starts at column 27: 6 for the number, 18 for the address and 3 for " - ".
  // The second symbol has no file and so no "at" line, and hashes and whole paths are kept.
  EXPECT_EQ(text,
            "   0:     0x55d0c3a4b123 - app::inner::h0123456789abcdef\n"
            "                               at /src/proj/src/a.cpp:7:5\n"
            "                           app::outer::h0123456789abcdef\n");
}

TEST(BacktraceFmt, UnknownNamesFilesAndNullFrames) {
  // No name, or a file without a line: "<unknown>" and no "at" line.
  EXPECT_EQ(format_frames(PrintFmt::Short, nullptr, {{{nullptr, "/a.cpp", None, None}}}),
            "   0: <unknown>\n");
  // A frame at address 0 prints nothing in short form, and does not take a number.
  EXPECT_EQ(format_frames(PrintFmt::Short, nullptr, {{{"main", nullptr, None, None}}}, 0), "");
  // The full form keeps a frame at address 0 and numbers it: "0x0" takes 3 of the 18 columns, so
  // 15 spaces of padding come before it.
  EXPECT_EQ(format_frames(PrintFmt::Full, nullptr, {{{"main", nullptr, None, None}}}, 0),
            "   0:                0x0 - main\n");
}

TEST(BacktraceFmt, FileNamesUnderTheCurrentDirectory) {
  struct Case {
    const char* cwd;
    const char* file;
    // Expected in short form only; the full form of the same file is compared with the path's own
    // display below.
    const char* short_form;
  } cases[] = {
      {"/src/proj", "/src/proj/a/b.cpp", "./a/b.cpp"},
      {"/src/proj/", "/src/proj/a.cpp", "./a.cpp"},
      {"/src/proj", "/src/project/a.cpp", "/src/project/a.cpp"},          // components, not bytes
      {"/src/proj", "src/proj/a.cpp", "src/proj/a.cpp"},                  // relative paths stay
      {nullptr, "/src/proj/a.cpp", "/src/proj/a.cpp"},                    // no current directory
      {"/src/proj", "/src/proj/\xff.cpp", "/src/proj/\xEF\xBF\xBD.cpp"},  // rest not UTF-8
  };
  for (const Case& c : cases) {
    vela::alloc::string::String out;
    vela::alloc::string::StringWriter sink(out);
    vela::core::fmt::Formatter f(sink);
    Option<vela::std::path::Path> dir;
    if (c.cwd != nullptr) dir = vela::std::path::Path(c.cwd);
    FileName file{false, bytes(c.file)};
    ASSERT_TRUE(vela::std::backtrace::output_filename(f, file, PrintFmt::Short, dir).is_ok());
    EXPECT_EQ(str(out), c.short_form) << c.file;
    vela::alloc::string::String whole;
    vela::alloc::string::StringWriter whole_sink(whole);
    vela::core::fmt::Formatter g(whole_sink);
    ASSERT_TRUE(vela::std::backtrace::output_filename(g, file, PrintFmt::Full, dir).is_ok());
    // The directory is passed here too and must have no effect. Comparing with Path's display also
    // covers the row with the invalid byte, where both sides have to replace it alike.
    EXPECT_EQ(str(whole), str(vela::format("{}", vela::std::path::Path(c.file).display())));
  }
  // A wide name is printed as a fixed text, so an empty slice and no directory are enough to
  // exercise that branch.
  vela::alloc::string::String out;
  vela::alloc::string::StringWriter sink(out);
  vela::core::fmt::Formatter f(sink);
  ASSERT_TRUE(
      vela::std::backtrace::output_filename(f, FileName{true, Slice<u8>()}, PrintFmt::Short, None)
          .is_ok());
  EXPECT_EQ(str(out), "<unknown>");
}

TEST(Backtrace, DisabledForms) {
  vela::Backtrace bt = vela::Backtrace::disabled();
  EXPECT_EQ(str(vela::format("{}", bt)), "disabled backtrace");
  EXPECT_EQ(str(vela::format("{:?}", bt)), "<disabled>");
  // A disabled backtrace holds a null capture pointer, so frames() must answer empty without
  // reading through it.
  EXPECT_TRUE(bt.frames().is_empty());
}

TEST(Backtrace, SymbolDebugForm) {
  using vela::alloc::vec::Vec;
  using vela::std::backtrace::BacktraceSymbol;
  using vela::std::backtrace::BytesOrWide;
  // A path that the test's working directory should not contain, so Debug prints it whole wherever
  // the test runs.
  const char* cwd_file = "/nowhere/at/all/x.cpp";
  BacktraceSymbol full(
      Option<Vec<u8>>(Vec<u8>::from_slice(bytes("_ZN3app3run17h0123456789abcdefE"))),
      Option<BytesOrWide>(BytesOrWide::bytes(Vec<u8>::from_slice(bytes(cwd_file)))),
      Option<vela::u32>(12u), Option<vela::u32>(3u));
  // The name is demangled and loses its hash, and column 3 does not appear although it was given.
  EXPECT_EQ(str(vela::format("{:?}", full)),
            "{ fn: \"app::run\", file: \"/nowhere/at/all/x.cpp\", line: 12 }");
  BacktraceSymbol bare(None, None, None, None);
  // Missing parts drop their keys altogether, except `fn`, whose placeholder is written without
  // quotes.
  EXPECT_EQ(str(vela::format("{:?}", bare)), "{ fn: <unknown> }");
}

// Inlining would merge this function into the test body, and it would no longer have a frame of
// its own to be found first.
[[gnu::noinline]] vela::Backtrace capture_in_named_function() {
  vela::Backtrace bt = vela::Backtrace::force_capture();
  // Leaves something to do after the call, so the compiler cannot turn it into a tail call and
  // discard this frame before the stack is walked.
  __asm__ volatile("" ::: "memory");
  return bt;
}

TEST(Backtrace, FramesStartAtTheCallerOfCapture) {
  vela::Backtrace bt = capture_in_named_function();
  ASSERT_EQ(bt.status(), vela::std::backtrace::BacktraceStatus::Captured);
  ASSERT_FALSE(bt.frames().is_empty());
  // frames() resolves the capture on first use, which is why symbols can be expected right away.
  const auto& first = bt.frames()[0];
  ASSERT_FALSE(first.symbols().is_empty());
  std::string name = str(vela::format("{:#}", SymbolName(*first.symbols()[0].name())));
  EXPECT_NE(name.find("capture_in_named_function"), std::string::npos) << name;
  // The capture machinery sits before them: the frame of force_capture itself is the last one
  // hidden.
  ASSERT_GE(bt.actual_start(), 1u);
  // actual_start() indexes all_frames() and names the first visible frame, so the one before it is
  // the last hidden. The check above keeps the unsigned subtraction from wrapping at 0.
  const auto& machinery = bt.all_frames()[bt.actual_start() - 1];
  ASSERT_FALSE(machinery.symbols().is_empty());
  // Symbols run from the innermost inlined function outwards, so the last one is the function that
  // owns the frame, even if others were inlined into it.
  std::string inner = str(vela::format(
      "{:#}", SymbolName(*machinery.symbols().data()[machinery.symbols().len() - 1].name())));
  EXPECT_NE(inner.find("Backtrace::force_capture"), std::string::npos) << inner;
  // Debug lists the symbols of the visible frames.
  std::string debug = str(vela::format("{:?}", bt));
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(debug.rfind("Backtrace [{ fn: \"", 0), 0u) << debug;
  EXPECT_NE(debug.find("capture_in_named_function"), std::string::npos);
  EXPECT_EQ(debug.find("force_capture"), std::string::npos);
}

TEST(MapsEntry, ParsesLinesAndNamesEachError) {
  using vela::std::backtrace::symbolize::MapsEntry;
  auto parse = [](const char* line) { return MapsEntry::parse(bytes(line)); };
  // The path contains a space and follows a run of padding: it must come back whole, without the
  // leading blanks.
  auto e = parse("55d0c3a4b000-55d0c3a4c000 r-xp 00001000 08:01 1234567    /usr/bin/my prog");
  ASSERT_TRUE(e.is_ok());
  EXPECT_EQ(e->start, 0x55d0c3a4b000u);
  EXPECT_EQ(e->end, 0x55d0c3a4c000u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->perms.items), 4), "r-xp");
  EXPECT_EQ(e->offset, 0x1000u);
  EXPECT_EQ(e->dev_major, 8u);
  EXPECT_EQ(e->dev_minor, 1u);
  // The inode is read as decimal, unlike the addresses, offset and device numbers, which are
  // hexadecimal: offset 00001000 is 0x1000.
  EXPECT_EQ(e->inode, 1234567u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->pathname.data()), e->pathname.len()),
            "/usr/bin/my prog");
  // An anonymous mapping ends after the inode; a missing path is an empty pathname and not an
  // error.
  auto anon = parse("7ffd1000-7ffd2000 rw-p 00000000 00:00 0");
  ASSERT_TRUE(anon.is_ok());
  EXPECT_TRUE(anon->pathname.is_empty());
  // The first five rows cut the line short one field earlier or later, so each names the first
  // field that is missing. The rest have all the fields with one malformed: no dash, a
  // non-hexadecimal digit, no colon, or permissions of five or three characters where exactly four
  // are required.
  struct Case {
    const char* line;
    const char* error;
  } errors[] = {
      {"", "Couldn't find address"},
      {"1000-2000", "Couldn't find permissions"},
      {"1000-2000 r-xp", "Couldn't find offset"},
      {"1000-2000 r-xp 0", "Couldn't find dev"},
      {"1000-2000 r-xp 0 08:01", "Couldn't find inode"},
      {"10002000 r-xp 0 08:01 1", "Couldn't parse address range"},
      {"1000-20g0 r-xp 0 08:01 1", "Couldn't parse hex number"},
      {"1000-2000 r-xp 0x 08:01 1", "Couldn't parse hex number"},
      {"1000-2000 r-xp 0 0801 1", "Couldn't parse dev"},
      {"1000-2000 r-xp 0 08:0z 1", "Couldn't parse hex number"},
      {"1000-2000 r-xps 0 08:01 1", "too many perms"},
      {"1000-2000 r-x 0 08:01 1", "insufficient perms"},
  };
  for (const Case& c : errors) {
    auto r = parse(c.line);
    ASSERT_TRUE(r.is_err()) << c.line;
    EXPECT_EQ(std::string(r.error().data(), r.error().len()), c.error) << c.line;
  }
}

}  // namespace
