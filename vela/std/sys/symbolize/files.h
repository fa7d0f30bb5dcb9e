// The file operations of symbolization: mapping an object file whole, probing paths,
// canonical paths and reading a small file whole.
//
// None of these retries or reports beyond what its result says: a symbolizer that cannot read
// a file simply knows less. Paths pass through run_path_with_cstr, so a NUL inside one fails
// with "file name contained an unexpected NUL byte" before any call.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/core/option/option.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/types.h"

namespace vela::std::sys::symbolize::files {

// A private mapping of a whole file, unmapped when dropped. The file is opened read-only and
// never changes; the pages are writable copy-on-write (PROT_READ | PROT_WRITE, MAP_PRIVATE)
// because the object-file reader rewrites section headers in its image when it decompresses a
// section, which on read-only pages would fault.
class Mmap {
 public:
  // Opens `path` read-only (close-on-exec), takes the length from fstat, maps it and closes the
  // descriptor. Any failure, an empty file included, gives none.
  [[nodiscard]] static core::option::Option<Mmap> map(path::Path path);

  Mmap(Mmap&& o) noexcept : ptr_(o.ptr_), len_(o.len_) {
    o.ptr_ = nullptr;
    o.len_ = 0;
  }
  Mmap& operator=(Mmap&& o) noexcept;
  Mmap(const Mmap&) = delete;
  Mmap& operator=(const Mmap&) = delete;
  ~Mmap();

  Slice<u8> bytes() const { return Slice<u8>(static_cast<const u8*>(ptr_), len_); }

 private:
  Mmap(void* ptr, usize len) : ptr_(ptr), len_(len) {}
  void* ptr_;
  usize len_;
};

// Whether `path` names a directory (stat, following links).
[[nodiscard]] bool is_dir(path::Path path);
// Whether `path` names a regular file (stat, following links).
[[nodiscard]] bool is_file(path::Path path);
// The canonical absolute form of `path` (realpath), or the error.
[[nodiscard]] io::Result<path::PathBuf> canonicalize(path::Path path);
// The whole content of a small file such as "/proc/self/maps": read(2) in 8 KiB steps until
// end of file, retrying EINTR.
[[nodiscard]] io::Result<::vela::alloc::vec::Vec<u8>> read_to_end(path::Path path);

}  // namespace vela::std::sys::symbolize::files
