// FdFile: a file opened with open(2), as a Read and a Write over a FileDesc with the copy
// properties io::copy looks for. It stands in for the library's file type in the I/O tests
// and benchmarks.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "vela/std/io/pipe.h"
#include "vela/std/io/read.h"
#include "vela/std/io/write.h"
#include "vela/std/sys/fd/unix.h"
#include "vela/std/sys/pal/unix/kernel_copy.h"

namespace vela::test::io {

class FdFile final : public vela::std::io::Read, public vela::std::io::Write {
 public:
  explicit FdFile(int fd) : fd_(vela::std::sys::fd::unix::FileDesc::from_raw_fd(fd)) {}
  static FdFile open(const ::std::string& path, int flags, int mode = 0644) {
    return FdFile(::open(path.c_str(), flags | O_CLOEXEC, mode));
  }
  static FdFile create(const ::std::string& path) {
    return open(path, O_WRONLY | O_CREAT | O_TRUNC);
  }
  static FdFile read_only(const ::std::string& path) { return open(path, O_RDONLY); }

  vela::std::io::Result<vela::usize> read(vela::MutSlice<vela::u8> buf) override {
    return fd_.read(buf);
  }
  vela::std::io::Result<vela::Unit> read_buf(vela::std::io::BorrowedCursor cursor) override {
    return fd_.read_buf(cursor);
  }
  vela::std::io::Result<vela::usize> read_to_end(vela::Vec<vela::u8>& buf) override {
    return fd_.read_to_end(buf);
  }
  vela::std::io::Result<vela::usize> write(vela::Slice<vela::u8> buf) override {
    return fd_.write(buf);
  }
  vela::std::io::Result<vela::usize> write_vectored(
      vela::Slice<vela::std::io::IoSlice> bufs) override {
    return fd_.write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  vela::std::io::Result<vela::Unit> flush() override { return vela::Ok(); }

  vela::std::io::CopyFd copy_properties() const {
    return vela::std::io::CopyFd{fd_.as_raw_fd(),
                                 vela::std::sys::pal::unix::kernel_copy::fd_meta(fd_.as_raw_fd())};
  }
  const vela::std::sys::fd::unix::FileDesc& desc() const { return fd_; }
  int raw() const { return fd_.as_raw_fd(); }

 private:
  vela::std::sys::fd::unix::FileDesc fd_;
};

// Everything readable from `fd` with plain reads, which then closes it.
inline ::std::string read_all_and_close(int fd) {
  ::std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}

// The whole content of a file, or "<missing>".
inline ::std::string slurp(const ::std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<missing>";
  return read_all_and_close(fd);
}

// Writes `data` to `fd` with plain writes, then closes it.
inline void write_all_and_close(int fd, const ::std::string& data) {
  size_t at = 0;
  while (at < data.size()) {
    ssize_t n = ::write(fd, data.data() + at, data.size() - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  ::close(fd);
}

inline void spit(const ::std::string& path, const ::std::string& data) {
  write_all_and_close(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), data);
}

// Bytes 0, 1, ..., 250, 0, 1, ...: a pattern in which a lost, doubled or moved block shows.
inline ::std::string pattern(size_t n) {
  ::std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

}  // namespace vela::test::io
