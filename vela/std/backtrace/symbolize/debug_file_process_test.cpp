// Separate debug information on real files: a stripped copy of a program whose DWARF sits in a
// file found by build id under a temporary debug root, or through its .gnu_debuglink in each of
// the candidate places; and damaged debug files, which only give fewer symbols.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

using vela::test::Launch;
using vela::test::Outcome;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

Outcome tool(const std::string& program, std::vector<std::string> args) {
  Launch l;
  l.program = program;
  l.args = std::move(args);
  return vela::test::run(l);
}

class DebugFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vela_debugfile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    prog_ = dir_ + "/prog";
    write_file(prog_, read_file(vela::test::program_path("bt_symbolize")));
    ASSERT_EQ(chmod(prog_.c_str(), 0755), 0);
    ASSERT_TRUE(tool("/usr/bin/objcopy", {"--only-keep-debug", prog_, dir_ + "/prog.debug"})
                    .exited_with(0));
    ASSERT_TRUE(tool("/usr/bin/objcopy", {"--strip-all", prog_}).exited_with(0));
    debug_ = read_file(dir_ + "/prog.debug");
    ASSERT_GT(debug_.size(), 1000u);
  }
  void TearDown() override { (void)tool("/bin/rm", {"-rf", dir_}); }

  // The program's build id, in hexadecimal, from readelf.
  std::string build_id() {
    Outcome o = tool("/usr/bin/readelf", {"-n", prog_});
    size_t at = o.out.find("Build ID: ");
    if (at == std::string::npos) return "";
    at += 10;
    return o.out.substr(at, o.out.find('\n', at) - at);
  }
  // Puts `bytes` where a debug root finds the build id's file.
  std::string place_by_build_id(const std::string& root, const std::string& bytes) {
    std::string id = build_id();
    std::string sub = root + "/.build-id/" + id.substr(0, 2);
    EXPECT_TRUE(tool("/bin/mkdir", {"-p", sub}).exited_with(0));
    write_file(sub + "/" + id.substr(2) + ".debug", bytes);
    return sub;
  }
  std::string resolve(const std::string& root) {
    Outcome o = tool(prog_, {root, prog_});
    EXPECT_TRUE(o.exited_with(0)) << vela::test::describe(o);
    return o.out;
  }
  std::string source_line() {
    std::ifstream in(std::string(VELA_SOURCE_DIR) + "/tests/programs/bt_symbolize.cpp");
    std::string line;
    for (unsigned n = 1; std::getline(in, line); ++n)
      if (line.find("// line: target") != std::string::npos) return std::to_string(n);
    return "?";
  }
  std::string expected_symbol() {
    return "(anonymous namespace)::target_function() " + std::string(VELA_SOURCE_DIR) +
           "/tests/programs/bt_symbolize.cpp " + source_line() + "\n";
  }

  std::string dir_, prog_, debug_;
};

TEST_F(DebugFile, StrippedWithoutDebugFileKnowsNoFunction) {
  std::string out = resolve(dir_ + "/no-root");
  EXPECT_EQ(out.rfind("dwarf=0 separate=0\n", 0), 0u) << out;
  EXPECT_EQ(out.find("target_function"), std::string::npos) << out;
}

TEST_F(DebugFile, FoundByBuildIdUnderTheDebugRoot) {
  std::string root = dir_ + "/root";
  place_by_build_id(root, debug_);
  std::string out = resolve(root);
  EXPECT_EQ(out.rfind("dwarf=1 separate=1\n", 0), 0u) << out;
  EXPECT_NE(out.find(expected_symbol()), std::string::npos) << out;
}

TEST_F(DebugFile, FoundThroughTheDebugLink) {
  ASSERT_TRUE(tool("/usr/bin/objcopy", {"--add-gnu-debuglink=" + dir_ + "/prog.debug", prog_})
                  .exited_with(0));
  ASSERT_EQ(unlink((dir_ + "/prog.debug").c_str()), 0);
  // Next to the program, in its .debug directory, and under the root by the program's directory.
  std::string under_root = dir_ + "/root" + dir_;
  struct Case {
    std::string dir;
  } cases[] = {{dir_}, {dir_ + "/.debug"}, {under_root}};
  for (const Case& c : cases) {
    ASSERT_TRUE(tool("/bin/mkdir", {"-p", c.dir}).exited_with(0));
    write_file(c.dir + "/prog.debug", debug_);
    std::string out = resolve(dir_ + "/root");
    EXPECT_EQ(out.rfind("dwarf=1 separate=1\n", 0), 0u) << c.dir << ":\n" << out;
    EXPECT_NE(out.find(expected_symbol()), std::string::npos) << c.dir << ":\n" << out;
    ASSERT_EQ(unlink((c.dir + "/prog.debug").c_str()), 0);
  }
  // A linked file whose checksum does not match is not used.
  std::string changed = debug_;
  changed[changed.size() / 2] ^= 0x55;
  write_file(dir_ + "/prog.debug", changed);
  std::string out = resolve(dir_ + "/root");
  EXPECT_EQ(out.rfind("dwarf=0 separate=0\n", 0), 0u) << out;
}

TEST_F(DebugFile, DamagedDebugFilesGiveFewerSymbolsAndNoCrash) {
  std::string root = dir_ + "/root";
  // Cut short at several lengths, and with a run of garbage in the middle.
  std::vector<std::string> damaged;
  for (size_t cut :
       {size_t{0}, size_t{16}, size_t{64}, debug_.size() / 3, debug_.size() / 2, debug_.size() - 1})
    damaged.push_back(debug_.substr(0, cut));
  std::string garbage = debug_;
  for (size_t i = garbage.size() / 4; i < garbage.size() / 2; ++i)
    garbage[i] = static_cast<char>(i * 131 + 7);
  damaged.push_back(garbage);
  for (const std::string& bytes : damaged) {
    place_by_build_id(root, bytes);
    Outcome o = tool(prog_, {root, prog_});
    EXPECT_TRUE(o.exited_with(0)) << bytes.size() << " bytes: " << vela::test::describe(o);
    EXPECT_EQ(o.out.find(expected_symbol()), std::string::npos) << bytes.size() << " bytes";
  }
}

}  // namespace
