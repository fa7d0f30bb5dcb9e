// The component parser: both ends, the rest as a path, equality and ordering.

#include "vela/std/path/components.h"

#include <cstring>

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"

namespace vela::std::path {

namespace {

inline bool is_sep_byte(u8 b) {
  return b == '/';
}

// A component of the body: empty and "." mean nothing there.
inline Option<Component> parse_single_component(const u8* p, usize n) {
  if (n == 0) return None;
  if (p[0] == '.') {
    if (n == 1) return None;
    if (n == 2 && p[1] == '.') return Component::parent_dir();
  }
  return Component::normal(ffi::OsStr::from_encoded_bytes_unchecked(Slice<u8>(p, n)));
}

}  // namespace

usize Components::len_before_body() const {
  // Once the front end has moved into the body it has taken the root and the leading "."
  // off the rest, so they no longer stand before the body.
  if (front_ > State::StartDir) return 0;
  return (has_physical_root_ ? 1 : 0) + (include_cur_dir() ? 1 : 0);
}

Components::Step Components::parse_next_component() const {
  const usize comp_len = find_sep(path_, len_);
  const usize extra = comp_len < len_ ? 1 : 0;
  return Step{comp_len + extra, parse_single_component(path_, comp_len)};
}

Components::Step Components::parse_next_component_back() const {
  const usize start = len_before_body();
  const u8* body = path_ + start;
  const usize body_len = len_ - start;
  usize i = body_len;
  while (i > 0 && !is_sep_byte(body[i - 1])) --i;
  // body[i..] is the component; the separator before it (when there is one) goes with it.
  const usize comp_len = body_len - i;
  const usize extra = i > 0 ? 1 : 0;
  return Step{comp_len + extra, parse_single_component(body + i, comp_len)};
}

Option<Component> Components::next_back() {
  while (!finished()) {
    switch (back_) {
      case State::Body:
        if (len_ > len_before_body()) {
          Step s = parse_next_component_back();
          len_ -= s.size;
          if (s.component.is_some()) return s.component;
        } else {
          back_ = State::StartDir;
        }
        break;
      case State::StartDir:
        back_ = State::Prefix;
        // The front end is at StartDir at most here (otherwise the ends have crossed), so the
        // root or the leading "." is still the first byte of the rest.
        if (has_physical_root_) {
          --len_;
          return Component::root_dir();
        }
        if (include_cur_dir()) {
          --len_;
          return Component::cur_dir();
        }
        break;
      case State::Prefix:
        back_ = State::Done;
        return None;
      case State::Done:
        return None;
    }
  }
  return None;
}

void Components::trim_left() {
  while (len_ != 0) {
    Step s = parse_next_component();
    if (s.component.is_some()) return;
    path_ += s.size;
    len_ -= s.size;
  }
}

void Components::trim_right() {
  while (len_ > len_before_body()) {
    Step s = parse_next_component_back();
    if (s.component.is_some()) return;
    len_ -= s.size;
  }
}

Path Components::as_path() const {
  Components c = *this;
  if (c.front_ == State::Body) c.trim_left();
  if (c.back_ == State::Body) c.trim_right();
  return Path(c.rest());
}

Path Iter::as_path() const {
  return inner_.as_path();
}

bool operator==(const Components& a, const Components& b) {
  // Equal bytes parsed from the same state give equal components; different bytes may still
  // (a//b and a/./b), so they are compared component by component.
  if (a.len_ == b.len_ && a.front_ == b.front_ && a.back_ == State::Body &&
      b.back_ == State::Body) {
    if (a.len_ == 0 || ::std::memcmp(a.path_, b.path_, a.len_) == 0) return true;
  }
  Components x = a, y = b;
  for (;;) {
    Option<Component> p = x.next_back(), q = y.next_back();
    if (p.is_none() || q.is_none()) return p.is_none() && q.is_none();
    if (!(*p == *q)) return false;
  }
}

::std::strong_ordering operator<=>(const Components& a, const Components& b) {
  Components x = a, y = b;
  if (x.front_ == y.front_) {
    const usize common = x.len_ < y.len_ ? x.len_ : y.len_;
    usize diff = 0;
    while (diff < common && x.path_[diff] == y.path_[diff]) ++diff;
    if (diff == common && x.len_ == y.len_) return ::std::strong_ordering::equal;
    // Components that end before the last separator of the common bytes are equal on both
    // sides; the comparison starts with the component in which the bytes differ.
    usize sep = diff;
    while (sep > 0 && !is_sep_byte(x.path_[sep - 1])) --sep;
    if (sep > 0) {
      x.path_ += sep;
      x.len_ -= sep;
      y.path_ += sep;
      y.len_ -= sep;
      x.front_ = y.front_ = State::Body;
    }
  }
  for (;;) {
    Option<Component> p = x.next(), q = y.next();
    if (p.is_none())
      return q.is_none() ? ::std::strong_ordering::equal : ::std::strong_ordering::less;
    if (q.is_none()) return ::std::strong_ordering::greater;
    if (auto c = *p <=> *q; c != 0) return c;
  }
}

}  // namespace vela::std::path

namespace vela::core::fmt {

Result Debug<::vela::std::path::Component>::fmt(const ::vela::std::path::Component& c,
                                                Formatter& f) {
  using Kind = ::vela::std::path::Component::Kind;
  switch (c.kind()) {
    case Kind::Prefix:
      return f.write_str("Prefix");
    case Kind::RootDir:
      return f.write_str("RootDir");
    case Kind::CurDir:
      return f.write_str("CurDir");
    case Kind::ParentDir:
      return f.write_str("ParentDir");
    case Kind::Normal:
      break;
  }
  const ::vela::std::ffi::OsStr name = c.as_os_str();
  return f.debug_tuple_field1_finish("Normal", name);
}

namespace {
// The components of a path as a list, from the front.
struct ComponentList {
  ::vela::std::path::Path path;
};
struct ComponentTextList {
  ::vela::std::path::Path path;
};
}  // namespace

template <>
struct Debug<ComponentList> {
  static Result fmt(const ComponentList& l, Formatter& f) {
    return f.debug_list().entries(l.path.components()).finish();
  }
};

template <>
struct Debug<ComponentTextList> {
  static Result fmt(const ComponentTextList& l, Formatter& f) {
    builders::DebugList list = f.debug_list();
    ::vela::std::path::Iter it = l.path.iter();
    for (auto s = it.next(); s.is_some(); s = it.next()) list.entry(*s);
    return list.finish();
  }
};

Result Debug<::vela::std::path::Components>::fmt(const ::vela::std::path::Components& c,
                                                 Formatter& f) {
  const ComponentList list{c.as_path()};
  return f.debug_tuple_field1_finish("Components", list);
}

Result Debug<::vela::std::path::Iter>::fmt(const ::vela::std::path::Iter& it, Formatter& f) {
  const ComponentTextList list{it.as_path()};
  return f.debug_tuple_field1_finish("Iter", list);
}

}  // namespace vela::core::fmt
