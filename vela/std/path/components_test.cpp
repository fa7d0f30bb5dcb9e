#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vela/format.h"
#include "vela/std/path/path.h"

namespace {

using vela::std::path::Component;
using vela::std::path::Components;
using vela::std::path::Path;
using Tokens = std::vector<std::string>;

std::string S(vela::std::ffi::OsStr s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.len());
}

// A component as its text: "/", "." and ".." cannot be names, so the text tells the kind.
std::string tok(const Component& c) {
  return S(c.as_os_str());
}

Tokens forward(Path p) {
  Tokens out;
  for (const Component& c : p.components()) out.push_back(tok(c));
  return out;
}

struct Case {
  const char* path;
  Tokens components;
};

const Case kCases[] = {
    {"/a//b/./c/", {"/", "a", "b", "c"}},
    {"./a", {".", "a"}},
    {"a/.", {"a"}},
    {"../a", {"..", "a"}},
    {"", {}},
    {"/", {"/"}},
    {"///", {"/"}},
    {".", {"."}},
    {"./", {"."}},
    {"./.", {"."}},
    {".//a/./", {".", "a"}},
    {"/./a", {"/", "a"}},
    {"a/./b/../c", {"a", "b", "..", "c"}},
    {"...", {"..."}},
    {".a/b.", {".a", "b."}},
    {"//a", {"/", "a"}},
};

TEST(PathComponents, Table) {
  for (const Case& c : kCases) {
    EXPECT_EQ(forward(c.path), c.components) << c.path;
    Tokens back;
    Components it = Path(c.path).components();
    for (auto x = it.next_back(); x.is_some(); x = it.next_back()) back.push_back(tok(*x));
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, c.components) << c.path;
  }
  // Kinds, not only texts.
  Components it = Path("./../x").components();
  EXPECT_EQ(it.next()->kind(), Component::Kind::CurDir);
  EXPECT_EQ(it.next()->kind(), Component::Kind::ParentDir);
  EXPECT_TRUE(it.next()->is_normal());
  EXPECT_TRUE(it.next().is_none());
  EXPECT_TRUE(it.next_back().is_none());
}

// Taking k components from the front and the rest from the back yields every component
// exactly once, in order. The root and the leading "." are where a back end that ignores the
// front's progress goes wrong: on "/a" it would see the root still ahead of the body.
TEST(PathComponents, BothEndsYieldEachComponentOnce) {
  for (const Case& c : kCases) {
    for (size_t k = 0; k <= c.components.size(); ++k) {
      Components it = Path(c.path).components();
      Tokens front, back;
      for (size_t i = 0; i < k; ++i) {
        auto x = it.next();
        ASSERT_TRUE(x.is_some()) << c.path << " k=" << k;
        front.push_back(tok(*x));
      }
      for (auto x = it.next_back(); x.is_some(); x = it.next_back()) back.push_back(tok(*x));
      EXPECT_TRUE(it.next().is_none()) << c.path << " k=" << k;
      std::reverse(back.begin(), back.end());
      front.insert(front.end(), back.begin(), back.end());
      EXPECT_EQ(front, c.components) << c.path << " k=" << k;
    }
  }
  // Alternating ends.
  Components it = Path("/a").components();
  EXPECT_EQ(tok(*it.next()), "/");
  EXPECT_EQ(tok(*it.next_back()), "a");
  EXPECT_TRUE(it.next_back().is_none());
  EXPECT_TRUE(it.next().is_none());
  it = Path("./a/b").components();
  EXPECT_EQ(tok(*it.next_back()), "b");
  EXPECT_EQ(tok(*it.next()), ".");
  EXPECT_EQ(tok(*it.next_back()), "a");
  EXPECT_TRUE(it.next_back().is_none());
}

TEST(PathComponents, RestAsPath) {
  struct {
    const char* path;
    const char* parent;  // nullptr: none
  } cases[] = {
      {"/a/b/", "/a"}, {"/a", "/"},  {"a", ""},      {"/", nullptr},  {"", nullptr},
      {"./a", "."},    {".", ""},    {"a/..", "a"},  {"a//b//", "a"}, {"../..", ".."},
      {"a/./b", "a"},  {"//a", "/"}, {"a/b/.", "a"},
  };
  for (const auto& c : cases) {
    auto parent = Path(c.path).parent();
    if (c.parent == nullptr) {
      EXPECT_TRUE(parent.is_none()) << c.path;
    } else {
      ASSERT_TRUE(parent.is_some()) << c.path;
      EXPECT_EQ(S(parent->as_os_str()), c.parent) << c.path;
    }
  }
  // The rest after taking from the front drops the separators and "." at the cut.
  Components it = Path("/a/./b/").components();
  (void)it.next();
  (void)it.next();
  EXPECT_EQ(S(it.as_path().as_os_str()), "b");
}

TEST(PathComponents, DebugForms) {
  EXPECT_EQ(S(vela::format("{:?}", Path("/a/./b/..").components())),
            "Components([RootDir, Normal(\"a\"), Normal(\"b\"), ParentDir])");
  Components it = Path("./x/y").components();
  (void)it.next();
  EXPECT_EQ(S(vela::format("{:?}", it)), "Components([Normal(\"x\"), Normal(\"y\")])");
  EXPECT_EQ(S(vela::format("{:?}", Path("/a/b\xFF").iter())), "Iter([\"/\", \"a\", \"b\\xFF\"])");
  EXPECT_EQ(S(vela::format("{:?}", Component::cur_dir())), "CurDir");
}

}  // namespace
