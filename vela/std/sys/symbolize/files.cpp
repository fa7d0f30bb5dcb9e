/*
 * Turns paths into mapped bytes, file kinds, canonical paths or whole contents through direct
 * system calls. Each path is first made a C string, and the call runs inside the callback that
 * receives it. Mapping and reading share one open helper, whose raw descriptor the caller must
 * close on every way out; the two kind probes share one stat helper and turn its errors into
 * false.
 */
#include "vela/std/sys/symbolize/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vela/std/sys/helpers/small_c_string.h"
#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::symbolize::files {
namespace {

using core::ffi::CStr;
using core::option::None;
using core::option::Option;
using pal::unix::cvt_r;

io::Result<int> open_readonly(path::Path path) {
  return helpers::run_path_with_cstr(path, [](CStr p) -> io::Result<int> {
    return cvt_r([&] { return ::open(p.as_ptr(), O_RDONLY | O_CLOEXEC); });
  });
}

io::Result<struct stat> stat_path(path::Path path) {
  return helpers::run_path_with_cstr(
      path, [](CStr p) -> io::Result<struct stat> {
        struct stat st;
        if (::stat(p.as_ptr(), &st) != 0) return Err(io::Error::last_os_error());
        return Ok(st);
      });
}

}  // namespace

Option<Mmap> Mmap::map(path::Path path) {
  io::Result<int> fd = open_readonly(path);
  if (fd.is_err()) return None;
  struct stat st;
  void* ptr = MAP_FAILED;
  usize len = 0;
  // mmap rejects a zero length, so an empty file skips the call; ptr then still holds MAP_FAILED
  // and leaves by the same exit as a failed fstat or mmap.
  if (::fstat(*fd, &st) == 0 && st.st_size > 0) {
    len = static_cast<usize>(st.st_size);
    // Writable but private: the object-file reader updates section headers in its image when it
    // decompresses a section; the changes stay in this process's copy of the pages.
    ptr = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE, *fd, 0);
  }
  ::close(*fd);
  // The mapping outlives the closed descriptor.
  if (ptr == MAP_FAILED) return None;
  return Option<Mmap>(Mmap(ptr, len));
}

Mmap& Mmap::operator=(Mmap&& o) noexcept {
  // Without this test a self-move would unmap the pages and then keep nothing.
  if (this != &o) {
    if (ptr_ != nullptr) ::munmap(ptr_, len_);
    ptr_ = o.ptr_;
    len_ = o.len_;
    o.ptr_ = nullptr;
    o.len_ = 0;
  }
  return *this;
}

Mmap::~Mmap() {
  if (ptr_ != nullptr) ::munmap(ptr_, len_);
}

bool is_dir(path::Path path) {
  io::Result<struct stat> st = stat_path(path);
  return st.is_ok() && S_ISDIR(st->st_mode);
}

bool is_file(path::Path path) {
  io::Result<struct stat> st = stat_path(path);
  return st.is_ok() && S_ISREG(st->st_mode);
}

io::Result<path::PathBuf> canonicalize(path::Path path) {
  return helpers::run_path_with_cstr(path, [](CStr p) -> io::Result<path::PathBuf> {
    // Given a null buffer, realpath allocates the result with malloc, so it is copied out and then
    // freed.
    char* resolved = ::realpath(p.as_ptr(), nullptr);
    if (resolved == nullptr) return Err(io::Error::last_os_error());
    usize len = __builtin_strlen(resolved);
    path::PathBuf out = path::PathBuf::from(
        ffi::OsString::from_encoded_bytes_unchecked(::vela::alloc::vec::Vec<u8>::from_slice(
            Slice<u8>(reinterpret_cast<const u8*>(resolved), len))));
    ::free(resolved);
    return Ok(::std::move(out));
  });
}

io::Result<::vela::alloc::vec::Vec<u8>> read_to_end(path::Path path) {
  io::Result<int> fd = open_readonly(path);
  if (fd.is_err()) return Err(::std::move(fd.error()));
  ::vela::alloc::vec::Vec<u8> out;
  for (;;) {
    out.reserve(8192);
    // Taken anew each round, since reserve may move the buffer.
    u8* at = out.data() + out.len();
    io::Result<isize> n = cvt_r([&] { return ::read(*fd, at, out.capacity() - out.len()); });
    if (n.is_err()) {
      ::close(*fd);
      return Err(::std::move(n.error()));
    }
    if (*n == 0) break;
    // Counts just the bytes read delivered: a short read of 100 adds 100 and the loop goes on
    // until a read returns 0.
    out.set_len(out.len() + static_cast<usize>(*n));
  }
  ::close(*fd);
  return Ok(::std::move(out));
}

}  // namespace vela::std::sys::symbolize::files
