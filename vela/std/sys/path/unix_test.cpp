/*
 * Compares whole result strings, so a kept ".." or a trailing slash matters as much as the names.
 * Rooted inputs need no set-up, while relative ones run inside a temporary directory that is the
 * current directory for the length of a callback. The current directory belongs to the whole
 * process, so the helper puts it back before the test removes what it made.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "vela/std/path/path.h"

namespace {

using vela::std::path::absolute;
using vela::std::path::Path;

std::string S(const vela::std::path::PathBuf& p) {
  return std::string(reinterpret_cast<const char*>(p.as_os_str().data()), p.as_os_str().len());
}

std::string cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}

// Runs `f` inside `dir` and comes back.
template <class F>
void in_directory(const std::string& dir, F f) {
  std::string before = cwd();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // A failed ASSERT inside f returns only from f, so the change back below still runs.
  f();
  ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST(Absolute, RootedPathsAreRebuiltFromTheirComponents) {
  struct {
    const char *path, *result;
  } cases[] = {
      {"//x", "//x"}, {"///x", "/x"},     {"/a/./b/../c/", "/a/b/../c/"}, {"/", "/"},
      {"//", "//"},   {"////a//", "/a/"}, {"//x//y/", "//x/y/"},
  };
  for (const auto& c : cases) {
    auto r = absolute(c.path);
    ASSERT_TRUE(r.is_ok()) << c.path;
    EXPECT_EQ(S(r.value()), c.result) << c.path;
  }
}

TEST(Absolute, RelativePathsJoinTheCurrentDirectory) {
  char tmpl[] = "/tmp/vela-absolute-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  in_directory(tmpl, [&] {
    // Read back from the system rather than taken from tmpl, since the two differ when /tmp is a
    // symbolic link.
    const std::string w = cwd();
    struct {
      const char* path;
      std::string result;
    } cases[] = {
        {"a/", w + "/a/"},           {"./a", w + "/a"},    {"", w}, {".", w}, {"./", w + "/"},
        {"../x/./y", w + "/../x/y"}, {"a//b", w + "/a/b"},
    };
    for (const auto& c : cases) {
      auto r = absolute(c.path);
      ASSERT_TRUE(r.is_ok()) << c.path;
      EXPECT_EQ(S(r.value()), c.result) << c.path;
    }
  });
  rmdir(tmpl);
}

// A current directory longer than the first 512-byte buffer is read after the buffer grows.
TEST(Absolute, CurrentDirectoryLongerThanTheFirstBuffer) {
  char tmpl[] = "/tmp/vela-absolute-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string deep = tmpl;
  const std::string name(60, 'd');
  std::vector<std::string> made;
  // The template is 25 bytes and each level adds 61, so the loop stops after 18 levels, at 1123
  // bytes.
  while (deep.size() < 1100) {
    deep += "/" + name;
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    made.push_back(deep);
  }
  in_directory(deep, [&] {
    auto r = absolute("x");
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(S(r.value()), cwd() + "/x");
    EXPECT_GT(S(r.value()).size(), 1100u);
  });
  // rmdir removes only empty directories, so the deepest goes first.
  for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
  rmdir(tmpl);
}

}  // namespace
