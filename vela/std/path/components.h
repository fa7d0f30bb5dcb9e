// The lexical path parser: a path as root, current-directory, parent and normal components.
//
// "/" is the only separator. Repeated separators and "." components inside the path mean
// nothing and are skipped; a leading "." of a relative path is reported (CurDir), so "./a"
// and "a" are different paths. Nothing here touches the file system or allocates.
//
// The parser works from both ends of the unparsed rest of the path. `front` and `back` record
// how far each end has got (Prefix, then StartDir where the root or the leading "." sits, then
// Body, then Done); the iteration is over once either end is Done or the two have passed each
// other. The root and the leading "." belong to the start: the back end reaches them only
// while the front end has not taken them, so every component is handed out exactly once
// whichever ends take them.
#pragma once

#include <compare>
#include <new>

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/std/ffi/os_str.h"
#include "vela/types.h"

namespace vela::std::path {

class Path;

// How far one end of the parser has got. The order matters: the parser is finished when the
// front has passed the back.
enum class State : u8 { Prefix = 0, StartDir = 1, Body = 2, Done = 3 };

class Component {
 public:
  // In the order components compare. There are no prefixes on this platform: Prefix is never
  // produced and exists only to keep the order complete.
  enum class Kind : u8 { Prefix, RootDir, CurDir, ParentDir, Normal };

  static constexpr Component root_dir() { return Component(Kind::RootDir, "/"); }
  static constexpr Component cur_dir() { return Component(Kind::CurDir, "."); }
  static constexpr Component parent_dir() { return Component(Kind::ParentDir, ".."); }
  // A file or directory name: non-empty, without "/", neither "." nor "..".
  static constexpr Component normal(ffi::OsStr name) { return Component(Kind::Normal, name); }

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_normal() const { return kind_ == Kind::Normal; }
  // "/", ".", ".." or the name.
  constexpr ffi::OsStr as_os_str() const { return text_; }

  // By kind, then by the bytes of the names.
  friend bool operator==(const Component& a, const Component& b) {
    return a.kind_ == b.kind_ && a.text_ == b.text_;
  }
  friend ::std::strong_ordering operator<=>(const Component& a, const Component& b) {
    if (a.kind_ != b.kind_) return a.kind_ <=> b.kind_;
    return a.text_ <=> b.text_;
  }

 private:
  constexpr Component(Kind kind, ffi::OsStr text) : kind_(kind), text_(text) {}
  Kind kind_;
  ffi::OsStr text_;
};

class Components {
 public:
  explicit Components(ffi::OsStr path)
      : path_(path.data()),
        len_(path.len()),
        has_physical_root_(path.len() != 0 && path.data()[0] == '/'),
        front_(State::Prefix),
        back_(State::Body) {}

  // The next component from the front, or from the back. The front is what iteration uses,
  // so it is inline: a returned component then stays in registers.
  Option<Component> next() {
    while (!finished()) {
      switch (front_) {
        case State::Prefix:  // no prefixes on this platform
          front_ = State::StartDir;
          break;
        case State::StartDir:
          front_ = State::Body;
          if (has_physical_root_) {
            ++path_;
            --len_;
            return Component::root_dir();
          }
          if (include_cur_dir()) {
            ++path_;
            --len_;
            return Component::cur_dir();
          }
          break;
        case State::Body:
          while (len_ != 0) {
            const u8* p = path_;
            const usize n = find_sep(p, len_);
            const usize taken = n < len_ ? n + 1 : n;
            path_ += taken;
            len_ -= taken;
            // Empty pieces and "." mean nothing inside the body.
            if (n == 0) continue;
            if (p[0] == '.') {
              if (n == 1) continue;
              if (n == 2 && p[1] == '.') return Component::parent_dir();
            }
            return Component::normal(ffi::OsStr::from_encoded_bytes_unchecked(Slice<u8>(p, n)));
          }
          front_ = State::Done;
          return None;
        case State::Done:
          return None;
      }
    }
    return None;
  }
  Option<Component> next_back();

  // The components not handed out yet, as a path: separators and "." components at the cut
  // ends are left out (the root and the leading "." are kept), so the rest of "/a/b/" after
  // taking b from the back is "/a".
  Path as_path() const;

  State front() const { return front_; }
  State back() const { return back_; }
  // The bytes not parsed yet.
  ffi::OsStr rest() const {
    return ffi::OsStr::from_encoded_bytes_unchecked(Slice<u8>(path_, len_));
  }

  // Equal when the component sequences are; equal bytes in the same state decide at once.
  friend bool operator==(const Components& a, const Components& b);
  // The component sequences in order, compared element by element. The common leading bytes
  // up to their last separator are skipped without parsing.
  friend ::std::strong_ordering operator<=>(const Components& a, const Components& b);

  // Range-for over the components from the front.
  class Cursor;
  Cursor begin() const;
  Cursor end() const;

 private:
  // The index of the first "/" in p[0..n), or n. Names are mostly short, so a call into the
  // C library's memchr costs more than it saves: eight bytes are tested at a time with a
  // word load, the tail byte by byte.
  static usize find_sep(const u8* p, usize n) {
    constexpr u64 ONES = 0x0101010101010101ull;
    constexpr u64 HIGHS = 0x8080808080808080ull;
    usize i = 0;
    for (; i + 8 <= n; i += 8) {
      u64 w;
      __builtin_memcpy(&w, p + i, 8);
      w ^= ONES * '/';
      // The lowest flagged byte is exact (a borrow only runs upwards from a zero byte).
      const u64 zero = (w - ONES) & ~w & HIGHS;
      if (zero != 0) return i + static_cast<usize>(__builtin_ctzll(zero)) / 8;
    }
    for (; i < n; ++i)
      if (p[i] == '/') return i;
    return n;
  }
  bool finished() const { return front_ == State::Done || back_ == State::Done || front_ > back_; }
  // Whether the rest starts with a "." component that is reported: a relative path that is
  // exactly "." or starts with "./".
  bool include_cur_dir() const {
    if (has_physical_root_ || len_ == 0 || path_[0] != '.') return false;
    return len_ == 1 || path_[1] == '/';
  }
  // The bytes at the start of the rest that belong to the root and the leading ".", as long
  // as the front end has not taken them.
  usize len_before_body() const;
  // One component from the front or the back of the body: the bytes it takes (with its
  // separator) and the component, or nothing for an empty or "." component.
  struct Step {
    usize size;
    Option<Component> component;
  };
  Step parse_next_component() const;
  Step parse_next_component_back() const;
  void trim_left();
  void trim_right();

  const u8* path_;
  usize len_;
  bool has_physical_root_;
  State front_;
  State back_;
};

class Components::Cursor {
 public:
  Cursor() = default;
  explicit Cursor(const Components& c) : rest_(c), current_(rest_.next()) {}
  const Component& operator*() const { return *current_; }
  Cursor& operator++() {
    // Built in place rather than assigned: next() then writes the component straight into
    // the cursor, and reading it back needs no copy of a just-stored record.
    current_.~Option();
    ::new (&current_) Option<Component>(rest_.next());
    return *this;
  }
  friend bool operator==(const Cursor& a, const Cursor& b) {
    return a.current_.is_none() && b.current_.is_none();
  }

 private:
  Components rest_{ffi::OsStr()};
  Option<Component> current_;
};

inline Components::Cursor Components::begin() const {
  return Cursor(*this);
}
inline Components::Cursor Components::end() const {
  return Cursor();
}

// The components as OsStr values: "/", ".", "..", or the name.
class Iter {
 public:
  explicit Iter(ffi::OsStr path) : inner_(path) {}

  Option<ffi::OsStr> next() {
    Option<Component> c = inner_.next();
    if (c.is_none()) return None;
    return c->as_os_str();
  }
  Option<ffi::OsStr> next_back() {
    Option<Component> c = inner_.next_back();
    if (c.is_none()) return None;
    return c->as_os_str();
  }
  Path as_path() const;
  const Components& components() const { return inner_; }

 private:
  Components inner_;
};

}  // namespace vela::std::path

namespace vela::core::fmt {

// RootDir, CurDir, ParentDir, or Normal("name").
template <>
struct Debug<::vela::std::path::Component> {
  static Result fmt(const ::vela::std::path::Component& c, Formatter& f);
};
// Components([RootDir, Normal("a")]): the components not handed out yet.
template <>
struct Debug<::vela::std::path::Components> {
  static Result fmt(const ::vela::std::path::Components& c, Formatter& f);
};
// Iter(["/", "a"])
template <>
struct Debug<::vela::std::path::Iter> {
  static Result fmt(const ::vela::std::path::Iter& c, Formatter& f);
};

}  // namespace vela::core::fmt

// Path, which as_path returns.
#include "vela/std/path/path.h"
