// Changing a PathBuf: pushing and popping components, file names, extensions and the
// trailing separator.

#include <cstdint>

#include "vela/core/fmt/front_end.h"
#include "vela/std/path/path.h"

namespace vela::std::path {

namespace {

// An extension is text after a "." of the file name; a "/" in it would make it a new
// component, which callers never mean.
void validate_extension(ffi::OsStr extension) {
  Slice<u8> b = extension.as_encoded_bytes();
  for (usize i = 0; i < b.len(); ++i)
    if (b[i] == '/') vela::panic("extension cannot contain path separators: {:?}", extension);
}

}  // namespace

bool PathBuf::aliases(ffi::OsStr s) const {
  if (s.is_empty() || inner_.capacity() == 0) return false;
  auto start = reinterpret_cast<::std::uintptr_t>(inner_.as_encoded_bytes().data());
  auto p = reinterpret_cast<::std::uintptr_t>(s.data());
  return p >= start && p < start + inner_.capacity();
}

void PathBuf::push(Path path) {
  if (aliases(path.as_os_str())) {
    ffi::OsString copy = ffi::OsString::from(path.as_os_str());
    push_unaliased(Path(copy));
    return;
  }
  push_unaliased(path);
}

void PathBuf::push_unaliased(Path path) {
  Slice<u8> self = inner_.as_encoded_bytes();
  const bool need_sep = !self.is_empty() && self[self.len() - 1] != '/';
  if (path.is_absolute()) {
    inner_.truncate(0);
  } else if (need_sep) {
    inner_.push(MAIN_SEP_STR);
  }
  inner_.push(path.as_os_str());
}

bool PathBuf::pop() {
  Option<Path> parent = as_path().parent();
  if (parent.is_none()) return false;
  inner_.truncate(parent->as_os_str().len());
  return true;
}

void PathBuf::set_file_name(ffi::OsStr file_name) {
  if (aliases(file_name)) {
    ffi::OsString copy = ffi::OsString::from(file_name);
    set_file_name(copy);
    return;
  }
  if (as_path().file_name().is_some()) pop();
  push_unaliased(Path(file_name));
}

bool PathBuf::set_extension(ffi::OsStr extension) {
  validate_extension(extension);
  if (aliases(extension)) {
    ffi::OsString copy = ffi::OsString::from(extension);
    return set_extension(copy);
  }
  Option<ffi::OsStr> stem = as_path().file_stem();
  if (stem.is_none()) return false;
  // Cut right after the stem: the old extension and any trailing separators go.
  const u8* base = inner_.as_encoded_bytes().data();
  inner_.truncate(static_cast<usize>(stem->data() + stem->len() - base));
  if (!extension.is_empty()) {
    inner_.reserve_exact(extension.len() + 1);
    inner_.push(".");
    inner_.push(extension);
  }
  return true;
}

bool PathBuf::add_extension(ffi::OsStr extension) {
  validate_extension(extension);
  if (aliases(extension)) {
    ffi::OsString copy = ffi::OsString::from(extension);
    return add_extension(copy);
  }
  Option<ffi::OsStr> name = as_path().file_name();
  if (name.is_none()) return false;
  if (!extension.is_empty()) {
    const u8* base = inner_.as_encoded_bytes().data();
    inner_.truncate(static_cast<usize>(name->data() + name->len() - base));
    inner_.reserve_exact(extension.len() + 1);
    inner_.push(".");
    inner_.push(extension);
  }
  return true;
}

void PathBuf::push_trailing_sep() {
  Slice<u8> b = inner_.as_encoded_bytes();
  if (!b.is_empty() && b[b.len() - 1] != '/') inner_.push(MAIN_SEP_STR);
}

void PathBuf::pop_trailing_sep() {
  Slice<u8> b = inner_.as_encoded_bytes();
  usize n = b.len();
  while (n > 0 && b[n - 1] == '/') --n;
  // A path that is only the root keeps it: "/" and "//" become "/".
  if (n == 0 && !b.is_empty()) n = 1;
  inner_.truncate(n);
}

}  // namespace vela::std::path
