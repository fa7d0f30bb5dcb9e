// Path and PathBuf: file-system paths, read through the component parser.
//
// A Path is a borrowed OsStr and a PathBuf an owned OsString; the path grammar sits on top:
// the file name is the last normal component, the parent is what comes before the last
// component, prefixes are tested and stripped component by component, and two paths are equal
// when their components are ("a//b" == "a/./b" == "a/b", but "./a" != "a"). Only "/"
// separates. None of these operations touches the file system; `absolute` may read the
// current directory, and the file-type queries live with the file-system calls.
//
// Paths are views: a Path into a PathBuf is valid until the buffer next changes. PathBuf's
// operations accept a Path that points into the buffer itself and copy it first.
#pragma once

#include <compare>

#include "vela/alloc/string/cow_str.h"
#include "vela/alloc/string/string.h"
#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/hash/hash.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/str/str.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/io/error.h"
#include "vela/std/path/components.h"
#include "vela/types.h"

namespace vela::std::path {

inline constexpr char MAIN_SEPARATOR = '/';
inline constexpr Str MAIN_SEP_STR = "/";

constexpr bool is_separator(char32_t c) {
  return c == U'/';
}

class PathBuf;
struct Display;

// `strip_prefix` found the path does not start with the base. Display: "prefix not found".
struct StripPrefixError {
  friend constexpr bool operator==(StripPrefixError, StripPrefixError) = default;
};

// `normalize_lexically` met a ".." with nothing left to remove. Display: "parent reference
// `..` points outside of base directory".
struct NormalizeError {
  friend constexpr bool operator==(NormalizeError, NormalizeError) = default;
};

class Path {
 public:
  constexpr Path() = default;
  constexpr Path(ffi::OsStr s) : inner_(s) {}
  constexpr Path(Str s) : inner_(s) {}
  constexpr Path(const char* s) : inner_(s) {}
  Path(const ::vela::alloc::string::String& s) : inner_(s.as_str()) {}
  Path(const ffi::OsString& s) : inner_(s.as_os_str()) {}

  constexpr ffi::OsStr as_os_str() const { return inner_; }
  Slice<u8> as_encoded_bytes() const { return inner_.as_encoded_bytes(); }
  [[nodiscard]] Option<Str> to_str() const { return inner_.to_str(); }
  ::vela::alloc::string::CowStr to_string_lossy() const { return inner_.to_string_lossy(); }
  PathBuf to_path_buf() const;
  constexpr bool is_empty() const { return inner_.is_empty(); }

  // Whether the path starts with "/" (absolute and rooted are the same here).
  bool is_absolute() const { return has_root(); }
  bool is_relative() const { return !has_root(); }
  bool has_root() const { return inner_.len() != 0 && inner_.data()[0] == '/'; }

  Components components() const { return Components(inner_); }
  Iter iter() const { return Iter(inner_); }

  // The path without its last component; nothing for the root alone and the empty path.
  // The parent of "/a/b/" is "/a", of "/a" is "/", of "a" is "".
  [[nodiscard]] Option<Path> parent() const;
  // The last component when it is a name: none for "/", "a/.." or "", "b" for "a/b/.".
  [[nodiscard]] Option<ffi::OsStr> file_name() const;
  // The file name without its extension: foo.tar.gz -> foo.tar, .bashrc -> .bashrc.
  [[nodiscard]] Option<ffi::OsStr> file_stem() const;
  // The file name up to its first "." after the first byte: foo.tar.gz -> foo.
  [[nodiscard]] Option<ffi::OsStr> file_prefix() const;
  // The text after the last "." of the file name, when a stem stands before it: gz for
  // foo.tar.gz, "" for "foo.", none for .bashrc and "..".
  [[nodiscard]] Option<ffi::OsStr> extension() const;

  // Component-wise prefix and suffix tests: /a/b starts with /a and /a/ but not with /a/bc.
  bool starts_with(Path base) const;
  bool ends_with(Path child) const;
  // The rest after the components of `base`.
  [[nodiscard]] core::result::Result<Path, StripPrefixError> strip_prefix(Path base) const;

  // A copy with `path` pushed (an absolute `path` replaces it).
  PathBuf join(Path path) const;
  PathBuf with_file_name(ffi::OsStr file_name) const;
  PathBuf with_extension(ffi::OsStr extension) const;
  PathBuf with_added_extension(ffi::OsStr extension) const;

  // The path with "." components dropped and each ".." taking away the component before it,
  // without looking at the file system; a ".." with nothing before it (past the root, the
  // leading "." or the start) is the error.
  [[nodiscard]] core::result::Result<PathBuf, NormalizeError> normalize_lexically() const;

  // The lossy text form for formatting: `vela::format("{}", path.display())`.
  Display display() const;

  // File-system queries (through stat, or lstat for is_symlink): false on any error.
  bool is_file() const;
  bool is_dir() const;
  bool is_symlink() const;
  bool exists() const;
  // Whether the path names something (links followed), or the error that keeps it from
  // being known (NotFound is the answer false, not an error).
  [[nodiscard]] io::Result<bool> try_exists() const;

 private:
  ffi::OsStr inner_;
};

// By components, so that "a/b" == "a//b" == "a/./b".
bool operator==(Path a, Path b);
::std::strong_ordering operator<=>(Path a, Path b);

// The lossy Display of a path, as the OsStr's.
struct Display {
  Path path;
};

inline Display Path::display() const {
  return Display{*this};
}

class PathBuf {
 public:
  PathBuf() = default;
  static PathBuf with_capacity(usize cap) { return PathBuf(ffi::OsString::with_capacity(cap)); }
  static PathBuf from(Path p) { return PathBuf(ffi::OsString::from(p.as_os_str())); }
  static PathBuf from(ffi::OsString&& s) { return PathBuf(::std::move(s)); }
  static PathBuf from(::vela::alloc::string::String&& s) {
    return PathBuf(ffi::OsString::from(::std::move(s)));
  }

  PathBuf(PathBuf&&) noexcept = default;
  PathBuf& operator=(PathBuf&&) noexcept = default;
  PathBuf(const PathBuf&) = delete;
  PathBuf& operator=(const PathBuf&) = delete;
  PathBuf clone() const { return PathBuf(inner_.clone()); }

  Path as_path() const { return Path(inner_.as_os_str()); }
  operator Path() const { return as_path(); }
  ffi::OsStr as_os_str() const { return inner_.as_os_str(); }
  ffi::OsString into_os_string() && { return ::std::move(inner_); }
  // The Path operations on the buffer's current contents: `buf->file_name()`.
  struct Arrow {
    Path path;
    const Path* operator->() const { return &path; }
  };
  Arrow operator->() const { return Arrow{as_path()}; }
  Path operator*() const { return as_path(); }
  // The lossy text form, as Path::display.
  Display display() const { return as_path().display(); }

  usize capacity() const { return inner_.capacity(); }
  void reserve(usize additional) { inner_.reserve(additional); }
  void shrink_to_fit() { inner_.shrink_to_fit(); }
  void clear() { inner_.clear(); }

  // Appends `path`: an absolute path replaces the buffer; otherwise a "/" goes between
  // unless the buffer is empty or already ends with one (so pushing "" onto "a" gives "a/").
  void push(Path path);
  // Truncates to the parent; false (and no change) when there is none.
  bool pop();
  // Replaces the file name, or pushes one when there is none.
  void set_file_name(ffi::OsStr file_name);
  // Replaces the extension (an empty one removes it, with its "."), dropping any trailing
  // separators; false when there is no file stem. An extension with "/" in it panics.
  bool set_extension(ffi::OsStr extension);
  // Appends "." and the extension to the file name (dropping trailing separators); false
  // when there is no file name; an empty extension changes nothing. "/" in it panics.
  bool add_extension(ffi::OsStr extension);
  // A trailing "/" added (unless empty or already there), removed (all of them, but a lone
  // root stays), or either.
  void push_trailing_sep();
  void pop_trailing_sep();
  void set_trailing_sep(bool trailing_sep) {
    if (trailing_sep)
      push_trailing_sep();
    else
      pop_trailing_sep();
  }

 private:
  explicit PathBuf(ffi::OsString&& s) : inner_(::std::move(s)) {}
  // Whether `s` points into this buffer, which a change may move or overwrite.
  bool aliases(ffi::OsStr s) const;
  void push_unaliased(Path path);
  ffi::OsString inner_;
};

inline PathBuf Path::to_path_buf() const {
  return PathBuf::from(*this);
}

// The path made absolute without touching the file system beyond reading the current
// directory: a relative path is joined to it, "." and ".." are kept as they are (see
// sys::path::unix::absolute).
[[nodiscard]] io::Result<PathBuf> absolute(Path path);

}  // namespace vela::std::path

namespace vela::core::fmt {

template <>
struct Display<::vela::std::path::Display> {
  static Result fmt(const ::vela::std::path::Display& d, Formatter& f) {
    return Display<::vela::std::ffi::OsStr>::fmt(d.path.as_os_str(), f);
  }
};
// As the path's OsStr: a quoted string with escapes.
template <>
struct Debug<::vela::std::path::Path> {
  static Result fmt(const ::vela::std::path::Path& p, Formatter& f) {
    return Debug<::vela::std::ffi::OsStr>::fmt(p.as_os_str(), f);
  }
};
template <>
struct Debug<::vela::std::path::PathBuf> {
  static Result fmt(const ::vela::std::path::PathBuf& p, Formatter& f) {
    return Debug<::vela::std::ffi::OsStr>::fmt(p.as_os_str(), f);
  }
};
// "prefix not found"
template <>
struct Display<::vela::std::path::StripPrefixError> {
  static Result fmt(const ::vela::std::path::StripPrefixError& e, Formatter& f);
};
// StripPrefixError(())
template <>
struct Debug<::vela::std::path::StripPrefixError> {
  static Result fmt(const ::vela::std::path::StripPrefixError& e, Formatter& f);
};
// "parent reference `..` points outside of base directory"
template <>
struct Display<::vela::std::path::NormalizeError> {
  static Result fmt(const ::vela::std::path::NormalizeError& e, Formatter& f);
};
// NormalizeError
template <>
struct Debug<::vela::std::path::NormalizeError> {
  static Result fmt(const ::vela::std::path::NormalizeError& e, Formatter& f);
};

}  // namespace vela::core::fmt

namespace vela::core::hash {
// By components, as paths compare: "a/b", "a//b" and "a/./b" hash alike. Each component is its
// kind, and a name is its bytes closed by "/", which no name contains.
template <>
struct Hash<::vela::std::path::Path> {
  template <class H>
  static void hash(const ::vela::std::path::Path& p, H& h) {
    ::vela::std::path::Components c = p.components();
    for (Option<::vela::std::path::Component> next = c.next(); next.is_some(); next = c.next()) {
      h.write_u8(static_cast<u8>(next->kind()));
      if (next->is_normal()) {
        h.write(next->as_os_str().as_encoded_bytes());
        h.write_u8('/');
      }
    }
  }
};
template <>
struct Hash<::vela::std::path::PathBuf> {
  template <class H>
  static void hash(const ::vela::std::path::PathBuf& p, H& h) {
    Hash<::vela::std::path::Path>::hash(p.as_path(), h);
  }
};
template <>
struct Borrow<::vela::std::path::PathBuf, ::vela::std::path::Path> {
  static ::vela::std::path::Path borrow(const ::vela::std::path::PathBuf& p) { return p.as_path(); }
};
}  // namespace vela::core::hash
