/*
 * Runs path parsing, comparison, editing, lexical normalization and formatting over tables of
 * literals. Results are mostly compared as raw bytes through S, because Path equality works on
 * components and would accept "a//b" where "a/b" is expected. Edits to a PathBuf are also checked
 * against the copying forms on Path, such as join and with_extension, which must give the same
 * bytes. The extension test swaps the panic hook, which the whole process shares, and puts it back
 * before its assertions.
 */
#include <gtest/gtest.h>

#include <string>

#include "vela/format.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/hook.h"
#include "vela/std/path/path.h"

namespace {

using vela::std::ffi::OsStr;
using vela::std::path::Path;
using vela::std::path::PathBuf;

// Goes by pointer and length, so bytes that are not UTF-8 reach the comparison unchanged.
std::string S(OsStr s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.len());
}
std::string S(const PathBuf& p) {
  return S(p.as_os_str());
}
// "-" stands for none.
std::string opt(vela::Option<OsStr> s) {
  // Keeps an empty value apart from a missing one: "foo." has the extension "", ".bashrc" has
  // none.
  return s.is_some() ? S(*s) : "-";
}

// The stem ends at the last dot and the prefix at the first, but a leading dot never splits:
// "foo.tar.gz" gives "foo.tar" and "foo", while ".x.y" gives ".x" for both. A trailing "/" or "/."
// is skipped when looking for the name; a final ".." leaves none.
TEST(Path, FileNameStemExtensionPrefix) {
  struct {
    const char *path, *name, *stem, *extension, *prefix;
  } cases[] = {
      {"foo.tar.gz", "foo.tar.gz", "foo.tar", "gz", "foo"},
      {".bashrc", ".bashrc", ".bashrc", "-", ".bashrc"},
      {"foo.", "foo.", "foo", "", "foo"},
      {"dir/foo", "foo", "foo", "-", "foo"},
      {"a/.x.y", ".x.y", ".x", "y", ".x"},
      {"a/b/.", "b", "b", "-", "b"},
      {"a/b.c/", "b.c", "b", "c", "b"},
      {"/", "-", "-", "-", "-"},
      {"a/..", "-", "-", "-", "-"},
      {"", "-", "-", "-", "-"},
      {".", "-", "-", "-", "-"},
  };
  for (const auto& c : cases) {
    Path p(c.path);
    EXPECT_EQ(opt(p.file_name()), c.name) << c.path;
    EXPECT_EQ(opt(p.file_stem()), c.stem) << c.path;
    EXPECT_EQ(opt(p.extension()), c.extension) << c.path;
    EXPECT_EQ(opt(p.file_prefix()), c.prefix) << c.path;
  }
}

TEST(Path, PrefixSuffixAndEquality) {
  struct {
    const char *path, *base;
    bool starts;
  } starts[] = {
      {"/a/b", "/a", true},     {"/a/b", "/a/", true},    {"/a/b", "/a/b/c", false},
      {"/a/b", "/a/bc", false}, {"/a/bc", "/a/b", false}, {"a/b", "", true},
      {"./a", "a", false},      {"/a", "a", false},       {"a//b/./c", "a/b", true},
  };
  // Whole components must match, so "/a/bc" does not start with "/a/b". A leading "." counts as a
  // component, while an inner "." or a doubled "/" vanishes.
  for (const auto& c : starts) EXPECT_EQ(Path(c.path).starts_with(c.base), c.starts) << c.path;

  struct {
    const char *path, *child;
    bool ends;
  } ends[] = {
      {"/a/b", "b", true},   {"/a/b", "a/b", true}, {"/a/b", "/a/b", true},
      {"/a/b", "ab", false}, {"/a/b", "/b", false}, {"/a/b/", "b/", true},
  };
  // A child that begins with "/" has a root component, so "/b" can't match the tail of "/a/b", but
  // the full "/a/b" can.
  for (const auto& c : ends) EXPECT_EQ(Path(c.path).ends_with(c.child), c.ends) << c.path;

  auto stripped = Path("/a/b/c").strip_prefix("/a");
  ASSERT_TRUE(stripped.is_ok());
  EXPECT_EQ(S(stripped->as_os_str()), "b/c");
  // Stripping the whole path succeeds with an empty rest; the trailing "/" adds no component.
  EXPECT_EQ(S(Path("/a/b/").strip_prefix("/a/b")->as_os_str()), "");
  auto missing = Path("a").strip_prefix("b");
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(S(vela::format("{}|{:?}", missing.error(), missing.error())),
            "prefix not found|StripPrefixError(())");

  EXPECT_EQ(Path("a/b"), Path("a//b"));
  EXPECT_EQ(Path("a/b"), Path("a/./b"));
  EXPECT_EQ(Path("a/b"), Path("a/b/"));
  // ".." stays a component of its own in comparisons; nothing is resolved.
  EXPECT_NE(Path("a/b"), Path("a/b/.."));
  EXPECT_NE(Path("./a"), Path("a"));
  EXPECT_NE(Path("/a"), Path("a"));
  EXPECT_EQ(PathBuf::from("x//y"), Path("x/y"));
}

// Ordering is by components, which is not the byte order: "/" sorts before every name
// character here, while 0x2F sorts after "-" as a byte.
TEST(Path, OrderingByComponents) {
  // The first components decide: "a" is a prefix of "a-b" and so sorts lower.
  EXPECT_LT(Path("a/b"), Path("a-b"));
  EXPECT_LT(Path("x/a/b"), Path("x/a-b"));
  EXPECT_LT(Path("a"), Path("a/b"));
  EXPECT_LT(Path("a/b"), Path("a/c"));
  EXPECT_LT(Path("/x"), Path("a"));   // RootDir before a name
  EXPECT_LT(Path("./z"), Path("a"));  // CurDir before a name
  EXPECT_EQ(Path("a//b/") <=> Path("a/./b"), std::strong_ordering::equal);
  EXPECT_GT(Path("a/b/c"), Path("a/b"));
}

TEST(PathBuf, PushPopAndFileName) {
  struct {
    const char *base, *pushed, *result;
  } pushes[] = {
      {"a/b", "/etc", "/etc"}, {"a/", "c", "a/c"}, {"a", "", "a/"},      {"", "a", "a"},
      {"a", "b", "a/b"},       {"/", "a", "/a"},   {"a//", "b", "a//b"}, {"", "", ""},
  };
  // An absolute path replaces the base. Otherwise a separator goes in unless the base is empty or
  // ends with one, even when the pushed path is empty: "a" + "" gives "a/".
  for (const auto& c : pushes) {
    PathBuf p = PathBuf::from(c.base);
    p.push(c.pushed);
    EXPECT_EQ(S(p), c.result) << c.base << " + " << c.pushed;
    EXPECT_EQ(S(Path(c.base).join(c.pushed)), c.result);
  }

  struct {
    const char* path;
    bool popped;
    const char* result;
  } pops[] = {
      {"/a/b", true, "/a"}, {"/", false, "/"},   {"", false, ""},
      {"a", true, ""},      {"a/b/", true, "a"}, {"./a", true, "."},
  };
  // Popping "a" succeeds and leaves "", which then has no parent, so a loop that pops until false
  // comes to an end.
  for (const auto& c : pops) {
    PathBuf p = PathBuf::from(c.path);
    EXPECT_EQ(p.pop(), c.popped) << c.path;
    EXPECT_EQ(S(p), c.result) << c.path;
  }

  struct {
    const char *path, *name, *result;
  } names[] = {
      {"/a/b", "c", "/a/c"},   {"/a/", "c", "/c"}, {"/", "c", "/c"},
      {"a/..", "c", "a/../c"}, {"", "c", "c"},
  };
  // The old name is popped only if there is one. "/a/" has the name "a" and becomes "/c"; "a/.."
  // has none, so "c" is appended after it.
  for (const auto& c : names) {
    PathBuf p = PathBuf::from(c.path);
    p.set_file_name(c.name);
    EXPECT_EQ(S(p), c.result) << c.path;
    EXPECT_EQ(S(Path(c.path).with_file_name(c.name)), c.result) << c.path;
  }
}

TEST(PathBuf, Extensions) {
  struct {
    const char *path, *ext;
    bool changed;
    const char* result;
  } sets[] = {
      {"foo.tar.gz", "zip", true, "foo.tar.zip"},
      {"foo.tar.gz", "", true, "foo.tar"},
      {"/", "x", false, "/"},
      {"a/b.c/", "d", true, "a/b.d"},
      {"foo", "rs", true, "foo.rs"},
      {".bashrc", "x", true, ".bashrc.x"},
      {"", "x", false, ""},
  };
  // The cut falls right after the stem: in "a/b.c/" the stem "b" ends at offset 3, leaving "a/b",
  // then ".d" is added. An empty extension removes the old one without leaving a dot.
  for (const auto& c : sets) {
    PathBuf p = PathBuf::from(c.path);
    EXPECT_EQ(p.set_extension(c.ext), c.changed) << c.path;
    EXPECT_EQ(S(p), c.result) << c.path;
    EXPECT_EQ(S(Path(c.path).with_extension(c.ext)), c.result) << c.path;
  }

  struct {
    const char *path, *ext;
    bool changed;
    const char* result;
  } adds[] = {
      {"foo.tar", "gz", true, "foo.tar.gz"}, {"foo", "", true, "foo"},     {"/", "gz", false, "/"},
      {"a/b/", "c", true, "a/b.c"},          {"a/..", "c", false, "a/.."},
  };
  // The cut falls after the full name, so "foo.tar" keeps its "tar". An empty extension returns
  // true and changes nothing; false means that there is no file name.
  for (const auto& c : adds) {
    PathBuf p = PathBuf::from(c.path);
    EXPECT_EQ(p.add_extension(c.ext), c.changed) << c.path;
    EXPECT_EQ(S(p), c.result) << c.path;
    EXPECT_EQ(S(Path(c.path).with_added_extension(c.ext)), c.result) << c.path;
  }

  // A separator in an extension is a programming error.
  vela::std::panicking::set_hook(
      vela::std::panicking::Hook::make([](const vela::std::panic::PanicHookInfo&) {}));
  // The check panics before the buffer is changed, and catch_unwind hands the panic back as an
  // error.
  auto r = vela::std::panic::catch_unwind([] {
    PathBuf p = PathBuf::from("a.txt");
    (void)p.set_extension("x/y");
  });
  auto r2 = vela::std::panic::catch_unwind([] {
    PathBuf p = PathBuf::from("a.txt");
    (void)p.add_extension("/");
  });
  (void)vela::std::panicking::take_hook();
  // The hook has to be taken back before this point: a failing ASSERT leaves the test at once and
  // would keep later panics silent.
  ASSERT_TRUE(r.is_err());
  ASSERT_NE(r.error().downcast_ref<vela::String>(), nullptr);
  EXPECT_EQ(S(*r.error().downcast_ref<vela::String>()),
            "extension cannot contain path separators: \"x/y\"");
  EXPECT_TRUE(r2.is_err());
}

TEST(PathBuf, TrailingSeparator) {
  struct {
    const char *path, *pushed, *popped;
  } cases[] = {
      {"a", "a/", "a"}, {"", "", ""},      {"a//", "a//", "a"},
      {"/", "/", "/"},  {"//", "//", "/"}, {"/a/", "/a/", "/a"},
  };
  // Both columns start from the same path in separate buffers. "//" shrinks to "/" because the
  // root must survive, while "" stays empty and never gains a separator.
  for (const auto& c : cases) {
    PathBuf p = PathBuf::from(c.path);
    p.push_trailing_sep();
    EXPECT_EQ(S(p), c.pushed) << c.path;
    PathBuf q = PathBuf::from(c.path);
    q.set_trailing_sep(false);
    EXPECT_EQ(S(q), c.popped) << c.path;
  }
}

// The operations take a Path that views the buffer they change.
TEST(PathBuf, ArgumentsThatViewTheBufferItself) {
  PathBuf p = PathBuf::from("abc");
  // Each push turns length n into 2n + 1: 3, 7, 15, 31, 63, 127, 255. The growth also makes the
  // buffer move while the argument still views it, which is why push copies such an argument
  // first.
  for (int i = 0; i < 6; ++i) p.push(p.as_path());
  EXPECT_EQ(S(p).size(), 64u * 4 - 1);
  EXPECT_EQ(S(p).substr(0, 8), "abc/abc/");
  PathBuf q = PathBuf::from("/x/name.ext");
  // The name is cut off by the pop before it is pushed again, so it must be copied beforehand.
  q.set_file_name(*q->file_name());
  EXPECT_EQ(S(q), "/x/name.ext");
  q.set_extension(*q->file_stem());
  EXPECT_EQ(S(q), "/x/name.name");
}

TEST(Path, NormalizeLexically) {
  struct {
    const char* path;
    const char* result;  // nullptr: the error
  } cases[] = {
      {"a/../b", "b"},   {"a/../..", nullptr},     {"/..", nullptr},
      {"./a/..", "."},   {"/a/./b/../c/", "/a/c"}, {"", ""},
      {"../a", nullptr}, {"a/b/../../c", "c"},     {".", "."},
      {"/", "/"},        {"a//b/./", "a/b"},       {"./..", nullptr},
  };
  // ".." removes the component before it and is an error when only the root, a leading "." or
  // nothing is left to remove.
  for (const auto& c : cases) {
    auto r = Path(c.path).normalize_lexically();
    if (c.result == nullptr) {
      ASSERT_TRUE(r.is_err()) << c.path;
    } else {
      ASSERT_TRUE(r.is_ok()) << c.path;
      EXPECT_EQ(S(r.value()), c.result) << c.path;
    }
  }
  auto e = Path("..").normalize_lexically();
  EXPECT_EQ(S(vela::format("{}|{:?}", e.error(), e.error())),
            "parent reference `..` points outside of base directory|NormalizeError");
}

TEST(Path, DisplayAndDebug) {
  const char bytes[] = {'a', '\xFF', 'b'};
  // The array has no terminator, so the length 3 is given explicitly; 0xFF can't occur in UTF-8.
  Path p(OsStr::from_encoded_bytes_unchecked(
      vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(bytes), 3)));
  // Only the final valid run is padded: here the "b".
  EXPECT_EQ(S(vela::format("[{}]", p.display())),
            "[a\xEF\xBF\xBD"
            "b]");
  // The literal is split because "b" is a hex digit and would be read as part of the \xBD escape.
  EXPECT_EQ(S(vela::format("[{:5}]", p.display())),
            "[a\xEF\xBF\xBD"
            "b    ]");
  EXPECT_EQ(S(vela::format("[{:>5}]", p.display())), "[a\xEF\xBF\xBD    b]");
  EXPECT_EQ(S(vela::format("[{:?}]", p)), "[\"a\\xFFb\"]");
  EXPECT_EQ(S(vela::format("[{:>3}]", Path("").display())), "[   ]");
  // Precision 2 cuts "abc" to "ab"; the 5 remaining columns are split 2 before and 3 after.
  EXPECT_EQ(S(vela::format("[{:-^7.2}]", Path("abc").display())), "[--ab---]");
  EXPECT_EQ(S(vela::format("{:?}", PathBuf::from("t\"ab\t"))), "\"t\\\"ab\\t\"");
}

}  // namespace
