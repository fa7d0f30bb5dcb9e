// The Path queries: file names and extensions, parents, prefix tests, comparison and the
// lexical normalization.

#include "vela/std/path/path.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"

namespace vela::std::path {

namespace {

using ffi::OsStr;

OsStr bytes_as_os_str(const u8* p, usize n) {
  return OsStr::from_encoded_bytes_unchecked(Slice<u8>(p, n));
}

bool is_dot_dot(OsStr s) {
  return s.len() == 2 && s.data()[0] == '.' && s.data()[1] == '.';
}

// A file name split at its last ".": (stem, extension). ".." and names whose only "." is
// their first byte have no extension; a name without "." is all stem.
struct StemAndExtension {
  OsStr stem;
  Option<OsStr> extension;
};

StemAndExtension rsplit_file_at_dot(OsStr file) {
  if (is_dot_dot(file)) return {file, None};
  const u8* p = file.data();
  usize i = file.len();
  while (i > 0 && p[i - 1] != '.') --i;
  // i is one past the last "."; 0 when there is none, 1 when the name starts with its only
  // "." (an empty text before it).
  if (i <= 1) return {file, None};
  return {bytes_as_os_str(p, i - 1), bytes_as_os_str(p + i, file.len() - i)};
}

// A file name split at its first "." after the first byte; ".." is all prefix.
OsStr split_file_at_dot_prefix(OsStr file) {
  if (is_dot_dot(file)) return file;
  const u8* p = file.data();
  for (usize i = 1; i < file.len(); ++i)
    if (p[i] == '.') return bytes_as_os_str(p, i);
  return file;
}

// Walks `iter` past the components of `prefix`: the rest when every component of the prefix
// matched, nothing at the first mismatch or when the path ran out first.
template <bool Backward>
Option<Components> iter_after(Components iter, Components prefix) {
  for (;;) {
    Components ahead = iter;
    Option<Component> x = Backward ? ahead.next_back() : ahead.next();
    Option<Component> y = Backward ? prefix.next_back() : prefix.next();
    if (y.is_none()) return iter;
    if (x.is_none() || !(*x == *y)) return None;
    iter = ahead;
  }
}

}  // namespace

Option<Path> Path::parent() const {
  Components c = components();
  Option<Component> last = c.next_back();
  if (last.is_none() || last->kind() == Component::Kind::RootDir ||
      last->kind() == Component::Kind::Prefix)
    return None;
  return c.as_path();
}

Option<ffi::OsStr> Path::file_name() const {
  Option<Component> last = components().next_back();
  if (last.is_none() || !last->is_normal()) return None;
  return last->as_os_str();
}

Option<ffi::OsStr> Path::file_stem() const {
  Option<ffi::OsStr> name = file_name();
  if (name.is_none()) return None;
  return rsplit_file_at_dot(*name).stem;
}

Option<ffi::OsStr> Path::file_prefix() const {
  Option<ffi::OsStr> name = file_name();
  if (name.is_none()) return None;
  return split_file_at_dot_prefix(*name);
}

Option<ffi::OsStr> Path::extension() const {
  Option<ffi::OsStr> name = file_name();
  if (name.is_none()) return None;
  return rsplit_file_at_dot(*name).extension;
}

bool Path::starts_with(Path base) const {
  return iter_after<false>(components(), base.components()).is_some();
}

bool Path::ends_with(Path child) const {
  return iter_after<true>(components(), child.components()).is_some();
}

core::result::Result<Path, StripPrefixError> Path::strip_prefix(Path base) const {
  Option<Components> rest = iter_after<false>(components(), base.components());
  if (rest.is_none()) return Err(StripPrefixError{});
  return Ok(rest->as_path());
}

PathBuf Path::join(Path path) const {
  PathBuf buf = to_path_buf();
  buf.push(path);
  return buf;
}

PathBuf Path::with_file_name(ffi::OsStr file_name) const {
  PathBuf buf = to_path_buf();
  buf.set_file_name(file_name);
  return buf;
}

PathBuf Path::with_extension(ffi::OsStr extension) const {
  // Copy the path without its old extension (the "." stays: set_extension cuts after the
  // stem), into a buffer sized for the result.
  Option<ffi::OsStr> old = this->extension();
  usize keep = old.is_some() ? static_cast<usize>(old->data() - inner_.data()) : inner_.len();
  usize capacity = keep + extension.len() + (old.is_some() ? 0 : 1);
  PathBuf buf = PathBuf::with_capacity(capacity);
  buf.push(Path(bytes_as_os_str(inner_.data(), keep)));
  buf.set_extension(extension);
  return buf;
}

PathBuf Path::with_added_extension(ffi::OsStr extension) const {
  PathBuf buf = to_path_buf();
  buf.add_extension(extension);
  return buf;
}

core::result::Result<PathBuf, NormalizeError> Path::normalize_lexically() const {
  PathBuf out;
  Components c = components();
  // What ".." may not take away: the root or the leading ".".
  usize root_len = 0;
  {
    Components first = c;
    Option<Component> head = first.next();
    if (head.is_none()) return Ok(PathBuf());
    switch (head->kind()) {
      case Component::Kind::ParentDir:
      case Component::Kind::Prefix:
        return Err(NormalizeError{});
      case Component::Kind::RootDir:
      case Component::Kind::CurDir:
        out.push(Path(head->as_os_str()));
        root_len = out.as_os_str().len();
        c = first;
        break;
      case Component::Kind::Normal:
        break;
    }
  }
  for (Option<Component> comp = c.next(); comp.is_some(); comp = c.next()) {
    switch (comp->kind()) {
      case Component::Kind::CurDir:
        break;
      case Component::Kind::ParentDir:
        if (out.as_os_str().len() == root_len) return Err(NormalizeError{});
        out.pop();
        break;
      case Component::Kind::Normal:
        out.push(Path(comp->as_os_str()));
        break;
      case Component::Kind::RootDir:  // only ever first
      case Component::Kind::Prefix:
        return Err(NormalizeError{});
    }
  }
  return Ok(::std::move(out));
}

bool operator==(Path a, Path b) {
  return a.components() == b.components();
}

::std::strong_ordering operator<=>(Path a, Path b) {
  return a.components() <=> b.components();
}

}  // namespace vela::std::path

namespace vela::core::fmt {

Result Display<::vela::std::path::StripPrefixError>::fmt(const ::vela::std::path::StripPrefixError&,
                                                         Formatter& f) {
  return f.pad("prefix not found");
}

Result Debug<::vela::std::path::StripPrefixError>::fmt(const ::vela::std::path::StripPrefixError&,
                                                       Formatter& f) {
  const Unit unit{};
  return f.debug_tuple_field1_finish("StripPrefixError", unit);
}

Result Display<::vela::std::path::NormalizeError>::fmt(const ::vela::std::path::NormalizeError&,
                                                       Formatter& f) {
  return f.pad("parent reference `..` points outside of base directory");
}

Result Debug<::vela::std::path::NormalizeError>::fmt(const ::vela::std::path::NormalizeError&,
                                                     Formatter& f) {
  return f.write_str("NormalizeError");
}

}  // namespace vela::core::fmt
