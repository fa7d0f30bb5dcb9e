// The find-like example over a fixture tree: globs, types, depth, the size summary, links
// listed but not followed, and an unreadable start.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"
#include "tests/io/fd_file.h"
#include "tests/io/test_util.h"

namespace {

using vela::test::io::spit;
using vela::test::io::TempDir;

// The output lines, sorted (directory order is the file system's), with the root cut off.
std::vector<std::string> lines(const std::string& out, const std::string& root) {
  // A line that begins with the root has just that prefix replaced by a dot: with root /tmp/t,
  // /tmp/t/doc/ab becomes ./doc/ab and /tmp/t itself becomes a lone dot. Other lines, such as the
  // size summary, stay unchanged and are sorted in with the paths.
  std::vector<std::string> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (l.rfind(root, 0) == 0) l = "." + l.substr(root.size());
    v.push_back(l);
  }
  std::sort(v.begin(), v.end());
  return v;
}

TEST(FindExample, GlobsTypesAndDepth) {
  std::string tool = std::string(VELA_TEST_PROGRAM_DIR) + "/../examples/vela_find";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "examples are not built";
  TempDir dir;
  std::string r = dir.path();
  for (const char* d : {"/src", "/src/sub", "/doc"}) ASSERT_EQ(mkdir((r + d).c_str(), 0755), 0);
  // Several names are near misses: a? must take ab but not abc, and *.cpp must leave out
  // x.cpp.orig. Two contain glob characters themselves, for the escaped star and the negated set.
  for (const char* f : {"/src/a.cpp", "/src/b.h", "/src/sub/c.cpp", "/src/[x]", "/src/*star",
                        "/doc/ab", "/doc/abc", "/doc/x.cpp.orig"})
    spit(r + f, "12345");
  // The target is resolved from /doc, so the link leads to the real /src. Were it followed, the
  // *.cpp case would list a.cpp and c.cpp again under to-src.
  ASSERT_EQ(symlink("../src", (r + "/doc/to-src").c_str()), 0);
  struct {
    std::vector<std::string> args;
    std::vector<std::string> out;
  } cases[] = {
      {{"-name", "*.cpp"}, {"./src/a.cpp", "./src/sub/c.cpp"}},
      {{"-name", "a?"}, {"./doc/ab"}},
      {{"-name", "[a-b]*"}, {"./doc/ab", "./doc/abc", "./src/a.cpp", "./src/b.h"}},
      {{"-name", "[!a-z]*", "-type", "f"}, {"./src/*star", "./src/[x]"}},
      {{"-name", "\\*star"}, {"./src/*star"}},
      {{"-name", "*.cpp*"}, {"./doc/x.cpp.orig", "./src/a.cpp", "./src/sub/c.cpp"}},
      {{"-type", "d"}, {".", "./doc", "./src", "./src/sub"}},
      {{"-type", "l"}, {"./doc/to-src"}},
      {{"-maxdepth", "1"}, {".", "./doc", "./src"}},
      {{"-name", "c.cpp", "-size"}, {"./src/sub/c.cpp", "1 files, 5 bytes"}},
  };
  for (const auto& c : cases) {
    vela::test::Launch l;
    l.program = tool;
    l.args = {r};
    l.args.insert(l.args.end(), c.args.begin(), c.args.end());
    vela::test::Outcome o = vela::test::run(l);
    ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
    std::vector<std::string> want = c.out;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(lines(o.out, r), want) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
  }
  vela::test::Launch l;
  l.program = tool;
  // The missing start comes first, to show that the tool goes on to the next one: ab is still
  // found, while the failure shows in status 1 and on standard error.
  l.args = {r + "/missing", r + "/doc", "-name", "ab"};
  vela::test::Outcome o = vela::test::run(l);
  EXPECT_TRUE(o.exited_with(1)) << vela::test::describe(o);
  EXPECT_EQ(o.out, r + "/doc/ab\n");
  EXPECT_EQ(o.err, "vela_find: " + r + "/missing: No such file or directory (os error 2)\n");
}

}  // namespace
