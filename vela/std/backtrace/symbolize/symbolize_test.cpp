// Symbolization of real objects in this process: the test program, libvela.so and shared
// objects opened later with dlopen (with plain and with compressed debug sections), a frame of
// three functions, and the cache of parsed objects.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vela/alloc/fmt/front_end.h"
#include "vela/std/backtrace/backtrace.h"
#include "vela/std/backtrace/symbol_name.h"
#include "vela/std/backtrace/symbolize/cache.h"

namespace {

using vela::std::backtrace::BacktraceFrame;
using vela::std::backtrace::SymbolName;

std::string str(const vela::alloc::string::String& s) {
  return std::string(s.as_str().data(), s.as_str().len());
}

// One resolved symbol, as the tests compare it.
struct Sym {
  std::string name;  // demangled, without hash
  std::string file;
  unsigned line;
};

std::vector<Sym> symbols_of(const BacktraceFrame& frame) {
  std::vector<Sym> out;
  for (const auto& s : frame.symbols()) {
    Sym sym{"", "", s.lineno().is_some() ? *s.lineno() : 0u};
    if (s.name().is_some()) sym.name = str(vela::format("{:#}", SymbolName(*s.name())));
    if (s.filename().is_some()) {
      auto b = s.filename()->as_bytes();
      sym.file.assign(reinterpret_cast<const char*>(b.data()), b.len());
    }
    out.push_back(sym);
  }
  return out;
}

// The line of `source` (under the source tree) holding `marker`.
unsigned line_of(const std::string& source, const std::string& marker) {
  std::ifstream in(std::string(VELA_SOURCE_DIR) + "/" + source);
  std::string line;
  for (unsigned n = 1; std::getline(in, line); ++n)
    if (line.find(marker) != std::string::npos) return n;
  return 0;
}

std::string fixture_path(const std::string& variant) {
  return std::string(VELA_TEST_PROGRAM_DIR) + "/libvela_bt_fixture_" + variant + ".so";
}

struct Capture {
  vela::Backtrace bt = vela::Backtrace::disabled();
};

[[gnu::noinline]] void capture_here(void* data) {
  static_cast<Capture*>(data)->bt = vela::Backtrace::force_capture();  // line: capture_here
  __asm__ volatile("" ::: "memory");
}

TEST(Symbolize, FramesInTheProgramInLibvelaAndInAnObjectOpenedLater) {
  const std::string test_file = "vela/std/backtrace/symbolize/symbolize_test.cpp";
  for (const char* variant : {"plain", "gz"}) {
    void* lib = dlopen(fixture_path(variant).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto call = reinterpret_cast<void (*)(void (*)(void*), void*)>(dlsym(lib, "fixture_call"));
    ASSERT_NE(call, nullptr);
    Capture c;
    call(&capture_here, &c);
    auto frames = c.bt.frames();
    ASSERT_GE(frames.len(), 2u);
    // The test program's frame, then the opened object's frame that called it.
    std::vector<Sym> mine = symbols_of(frames[0]);
    ASSERT_EQ(mine.size(), 1u) << variant;
    EXPECT_NE(mine[0].name.find("capture_here"), std::string::npos) << mine[0].name;
    EXPECT_EQ(mine[0].file, std::string(VELA_SOURCE_DIR) + "/" + test_file);
    EXPECT_EQ(mine[0].line, line_of(test_file, "// line: capture_here"));
    std::vector<Sym> theirs = symbols_of(frames[1]);
    ASSERT_EQ(theirs.size(), 1u) << variant;
    EXPECT_EQ(theirs[0].name, "fixture_call") << variant;
    EXPECT_EQ(theirs[0].file, std::string(VELA_SOURCE_DIR) + "/tests/backtrace/fixture.cpp")
        << variant;
    EXPECT_EQ(theirs[0].line, line_of("tests/backtrace/fixture.cpp", "// line: call")) << variant;
    // The library's own frame: force_capture, in the capture machinery before them.
    std::vector<Sym> library = symbols_of(c.bt.all_frames()[c.bt.actual_start() - 1]);
    ASSERT_FALSE(library.empty());
    EXPECT_EQ(library.back().name, "vela::std::backtrace::Backtrace::force_capture()");
    EXPECT_EQ(library.back().file,
              std::string(VELA_SOURCE_DIR) + "/vela/std/backtrace/backtrace.cpp");
    EXPECT_GT(library.back().line, 0u);
  }
}

TEST(Symbolize, FrameOfThreeFunctionsTwoOfThemInlined) {
  void* lib = dlopen(fixture_path("plain").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto three = reinterpret_cast<void (*)(vela::Backtrace*)>(dlsym(lib, "fixture_three_inlined"));
  ASSERT_NE(three, nullptr);
  vela::Backtrace bt = vela::Backtrace::disabled();
  three(&bt);
  ASSERT_GE(bt.frames().len(), 1u);
  std::vector<Sym> syms = symbols_of(bt.frames()[0]);
  const std::string fixture = "tests/backtrace/fixture.cpp";
  ASSERT_EQ(syms.size(), 3u);
  // Internal functions: by their bare names, or their full ones where the compiler gives
  // the debug information linkage names for them too.
  EXPECT_NE(syms[0].name.find("inline_c"), std::string::npos) << syms[0].name;
  EXPECT_EQ(syms[0].line, line_of(fixture, "// line: inline_c"));
  EXPECT_NE(syms[1].name.find("inline_b"), std::string::npos) << syms[1].name;
  EXPECT_EQ(syms[1].line, line_of(fixture, "// line: inline_b"));
  EXPECT_EQ(syms[2].name, "fixture_three_inlined");
  EXPECT_EQ(syms[2].line, line_of(fixture, "// line: outer"));

  // Printed: one numbered line and two continuation lines, each with its "at" line; under the
  // source tree the short form names the file relative to it, the full form whole.
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(VELA_SOURCE_DIR), 0);
  std::string shown = str(vela::format("{}", bt));
  std::string full = str(vela::format("{:#}", bt));
  ASSERT_EQ(chdir(saved), 0);
  auto col = [&](size_t i) {
    auto c = bt.frames()[0].symbols()[i].colno();
    return c.is_some() ? ":" + std::to_string(*c) : std::string();
  };
  std::string expected = "   0: " + syms[0].name + "\n             at ./" + fixture + ":" +
                         std::to_string(syms[0].line) + col(0) + "\n      " + syms[1].name +
                         "\n             at ./" + fixture + ":" + std::to_string(syms[1].line) +
                         col(1) + "\n      " + syms[2].name + "\n             at ./" + fixture +
                         ":" + std::to_string(syms[2].line) + col(2) + "\n   1: ";
  EXPECT_EQ(shown.substr(0, expected.size()), expected) << shown;
  std::string absolute = std::string(VELA_SOURCE_DIR) + "/" + fixture + ":";
  EXPECT_NE(full.find(syms[1].name + "\n                               at " + absolute),
            std::string::npos)
      << full;
  EXPECT_EQ(full.find("at ./"), std::string::npos);
}

// The loaded objects of this process that are files, in the dynamic linker's order.
std::vector<std::string> loaded_files() {
  std::vector<std::string> out;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (!name.empty() && name[0] == '/' && access(name.c_str(), R_OK) == 0)
          static_cast<std::vector<std::string>*>(data)->push_back(name);
        return 0;
      },
      &out);
  return out;
}

TEST(Symbolize, CacheKeepsTheFourMostRecentlyUsed) {
  std::vector<std::string> files = loaded_files();
  ASSERT_GE(files.size(), 5u);
  vela::std::backtrace::symbolize::MappingCache cache;
  auto get = [&](size_t i) {
    return cache.get(vela::std::path::Path(vela::Str(files[i].data(), files[i].size())), 0);
  };
  auto order = [&] {
    std::vector<std::string> keys;
    for (size_t i = 0; i < cache.len(); ++i) {
      auto b = cache.key(i).path.as_os_str().as_encoded_bytes();
      keys.emplace_back(reinterpret_cast<const char*>(b.data()), b.len());
    }
    return keys;
  };
  for (size_t i = 0; i < 4; ++i) ASSERT_NE(get(i), nullptr) << files[i];
  EXPECT_EQ(order(), (std::vector<std::string>{files[3], files[2], files[1], files[0]}));
  // A hit moves the object to the front and keeps its parsed state.
  const auto* first = get(0);
  EXPECT_EQ(get(0), first);
  EXPECT_EQ(order(), (std::vector<std::string>{files[0], files[3], files[2], files[1]}));
  // A fifth object drops the least recently used one.
  ASSERT_NE(get(4), nullptr);
  EXPECT_EQ(order(), (std::vector<std::string>{files[4], files[0], files[3], files[2]}));
  EXPECT_EQ(cache.len(), 4u);
}

}  // namespace
