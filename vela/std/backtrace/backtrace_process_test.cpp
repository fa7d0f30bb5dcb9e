// Whole-process backtraces: capture under the environment's rules, the short and full live
// backtraces of a panic report, lazy loading of the symbolization libraries and what is left
// when they cannot be loaded.
#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

using vela::test::Launch;
using vela::test::Outcome;

const std::string SHORT_NOTE =
    "note: Some details are omitted, run with `VELA_BACKTRACE=full` for a verbose backtrace.\n";

Outcome run_backtrace(std::vector<std::string> args,
                      std::map<std::string, std::optional<std::string>> env = {}) {
  Launch launch;
  launch.program = "backtrace";
  launch.args = std::move(args);
  launch.env = std::move(env);
  for (const char* name : {"VELA_BACKTRACE", "VELA_LIB_BACKTRACE"})
    if (!launch.env.count(name)) launch.env[name] = std::nullopt;
  launch.cwd = VELA_SOURCE_DIR;  // so that the program's own files print as "./tests/..."
  return vela::test::run(launch);
}

// The backtrace part of a report: from "stack backtrace:\n" to the end.
std::string backtrace_of(const Outcome& o) {
  size_t at = o.err.find("stack backtrace:\n");
  return at == std::string::npos ? std::string() : o.err.substr(at);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

TEST(BacktraceProcess, CaptureFollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> lib, any;
    bool captured;
  } cases[] = {
      {"0", "1", false},
      {"1", "0", true},
      {std::nullopt, std::nullopt, false},
      {std::nullopt, "1", true},
      {std::nullopt, "0", false},
      {"", "0", true},
      {std::nullopt, "full", true},
  };
  for (const Case& c : cases) {
    Outcome o =
        run_backtrace({"capture"}, {{"VELA_LIB_BACKTRACE", c.lib}, {"VELA_BACKTRACE", c.any}});
    std::string expected = std::string("capture: ") + (c.captured ? "captured" : "disabled") +
                           "\nforce_capture: captured\n" +
                           (c.captured ? "" : "disabled backtrace\n");
    EXPECT_EQ(o.out, expected) << "VELA_LIB_BACKTRACE=" << c.lib.value_or("(unset)")
                               << " VELA_BACKTRACE=" << c.any.value_or("(unset)");
    EXPECT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  }
}

TEST(BacktraceProcess, ShortPanicBacktraceShowsTheFramesBetweenTheMarkers) {
  // main -> run -> bt_outer -> end marker -> bt_hidden_one [-> bt_hidden_two] -> begin marker
  // -> bt_inner -> bt_leaf_panics -> panic.
  struct Case {
    std::string hidden;
    std::string omitted;
  } cases[] = {{"one", "      [... omitted 1 frame ...]"},
               {"two", "      [... omitted 2 frames ...]"}};
  for (const Case& c : cases) {
    Outcome o = run_backtrace({"nested", c.hidden}, {{"VELA_BACKTRACE", "1"}});
    EXPECT_TRUE(o.exited_with(101)) << vela::test::describe(o);
    std::string bt = backtrace_of(o);
    std::vector<std::string> lines = lines_of(bt);
    ASSERT_GE(lines.size(), 4u) << o.err;
    // The first frame is the one that called the end marker, with no omitted line before it:
    // the walk, the hook and the handler stay hidden.
    EXPECT_EQ(lines[1],
              "   0: __velac::vela_begin_unwind(vela::core::panic::panic_info::PanicInfo const&)");
    // (The closures that the begin marker runs are the program's code and show; the hidden
    // functions' own frames do not.)
    for (const char* hidden :
         {"trace_raw", "default_hook", "panic_with_hook", "__vela_end_short", "__vela_begin_short",
          "::bt_hidden_one(void*)\n", "::bt_hidden_two()\n", "call_main", "lang_start"})
      EXPECT_EQ(bt.find(hidden), std::string::npos) << hidden << " in\n" << bt;
    // Exactly one omitted line, between the group inside the begin marker and the one outside.
    size_t inner = bt.find("::bt_inner()\n");
    size_t omitted = bt.find(c.omitted + "\n");
    size_t outer = bt.find("::bt_outer()\n");
    ASSERT_NE(inner, std::string::npos) << bt;
    ASSERT_NE(omitted, std::string::npos) << bt;
    ASSERT_NE(outer, std::string::npos) << bt;
    EXPECT_LT(inner, omitted);
    EXPECT_LT(omitted, outer);
    EXPECT_EQ(bt.find("[... omitted"), omitted + 6) << bt;
    EXPECT_EQ(bt.find("[... omitted", omitted + 7), std::string::npos) << bt;
    // The program's own file, under the current directory, prints relative to it.
    EXPECT_NE(bt.find("::bt_leaf_panics()\n             at ./tests/programs/backtrace.cpp:"),
              std::string::npos)
        << bt;
    EXPECT_EQ(bt.substr(bt.size() - SHORT_NOTE.size()), SHORT_NOTE);
  }
}

TEST(BacktraceProcess, FullPanicBacktraceShowsEveryFrameWithAddresses) {
  Outcome o = run_backtrace({"nested", "one"}, {{"VELA_BACKTRACE", "full"}});
  EXPECT_TRUE(o.exited_with(101)) << vela::test::describe(o);
  std::string bt = backtrace_of(o);
  for (const char* shown : {"trace_raw", "default_hook", "__vela_end_short_backtrace",
                            "bt_hidden_one", "__vela_begin_short_backtrace", "lang_start"})
    EXPECT_NE(bt.find(shown), std::string::npos) << shown << " missing in\n" << bt;
  EXPECT_EQ(bt.find("[... omitted"), std::string::npos);
  EXPECT_EQ(bt.find("note:"), std::string::npos);
  // "{:4}: " then the address padded to 18 columns and " - "; the "at" lines indented by 18
  // more columns, with the whole path.
  std::regex numbered(R"(^ {0,3}\d+: +0x[0-9a-f]+ - .+$)");
  std::vector<std::string> lines = lines_of(bt);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[1], numbered)) << lines[1];
  EXPECT_EQ(lines[1].find(" - "), 24u) << lines[1];
  std::string source = std::string(VELA_SOURCE_DIR) + "/tests/programs/backtrace.cpp:";
  EXPECT_NE(bt.find("\n                               at " + source), std::string::npos) << bt;
  EXPECT_EQ(bt.find("at ./"), std::string::npos) << bt;
}

TEST(BacktraceProcess, SymbolizationLibrariesLoadOnFirstPrint) {
  Outcome o = run_backtrace({"lazy-load"});
  EXPECT_EQ(o.out, "before=false after_capture=false after_print=true printed=true\n");
  EXPECT_TRUE(o.exited_with(0)) << vela::test::describe(o);
}

TEST(BacktraceProcess, NamesWithoutTheDwarfReader) {
  // Without libdw the symbol tables (through libelf) still name the program's frames; without
  // libelf too, the dynamic linker names the exported ones. Neither gives files or lines.
  std::string shim = vela::test::program_path("libvela_fault.so")
                         .replace(vela::test::program_path("libvela_fault.so").find("tp_"), 3, "");
  struct Case {
    std::string refused;
    const char* named;
  } cases[] = {{"libdw.so.1", "(anonymous namespace)::bt_leaf_panics()"},
               {"libdw.so.1,libelf.so.1", "vela::core::panicking::panic"}};
  for (const Case& c : cases) {
    Outcome o = run_backtrace(
        {"panic"},
        {{"VELA_BACKTRACE", "1"}, {"LD_PRELOAD", shim}, {"VELA_FAULT_DLOPEN", c.refused}});
    EXPECT_TRUE(o.exited_with(101)) << vela::test::describe(o);
    std::string bt = backtrace_of(o);
    EXPECT_NE(bt.find("   0: __velac::vela_begin_unwind("), std::string::npos) << bt;
    EXPECT_NE(bt.find(c.named), std::string::npos) << c.refused << ":\n" << bt;
    EXPECT_EQ(bt.find("             at "), std::string::npos) << bt;
    EXPECT_EQ(bt.find("lang_start"), std::string::npos) << bt;
  }
}

TEST(BacktraceProcess, PanicInsideTheWalkAborts) {
  Outcome o = run_backtrace({"trace-panic"});
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  EXPECT_NE(o.err.find("cannot panic during the backtrace function"), std::string::npos) << o.err;
}

}  // namespace
