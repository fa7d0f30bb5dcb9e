#include "vela/std/sys/pal/unix/kernel_copy.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "vela/core/panicking/panic.h"
#include "vela/std/sys/pal/unix/os.h"

// Through the C library when it has the function (2.27 and later), else the raw system call.
extern "C" ssize_t copy_file_range(int fd_in, loff_t* off_in, int fd_out, loff_t* off_out,
                                   size_t len, unsigned int flags) __attribute__((weak));

namespace vela::std::sys::pal::unix::kernel_copy {

Atomic<u8> HAS_COPY_FILE_RANGE{NOT_PROBED};
Atomic<bool> HAS_SENDFILE{true};
Atomic<bool> HAS_SPLICE{true};

namespace {

static_assert(FdMeta::TYPE_MASK == S_IFMT && FdMeta::REGULAR == S_IFREG &&
              FdMeta::FIFO == S_IFIFO && FdMeta::SOCKET == S_IFSOCK &&
              FdMeta::BLOCK_DEVICE == S_IFBLK);

constexpr u64 COPY_FILE_RANGE_CHUNK = 0x40000000;
constexpr u64 SENDFILE_SPLICE_CHUNK = 0x7ffff000;

ssize_t copy_file_range_call(int in, int out, size_t len) {
  if (&copy_file_range != nullptr) return copy_file_range(in, nullptr, out, nullptr, len, 0);
  return ::syscall(SYS_copy_file_range, in, nullptr, out, nullptr, len, 0u);
}

// Whether the call exists: with two invalid descriptors it must fail, with EBADF when the
// kernel knows it.
u8 probe_copy_file_range() {
  if (copy_file_range_call(-1, -1, 1) != -1)
    core::panicking::panic("unexpected copy_file_range probe success");
  return os::errno_() == EBADF ? AVAILABLE : UNAVAILABLE;
}

u64 min_u64(u64 a, u64 b) {
  return a < b ? a : b;
}

}  // namespace

FdMeta fd_meta(i32 fd) {
  struct stat64 st;
  if (::fstat64(fd, &st) == -1) return FdMeta::none();
  return FdMeta::metadata(st.st_mode, static_cast<u64>(st.st_size));
}

CopyResult copy_regular_files(i32 reader, i32 writer, u64 max_len) {
  if (HAS_COPY_FILE_RANGE.load(Ordering::Relaxed) == UNAVAILABLE) return CopyResult::fallback(0);
  u64 written = 0;
  while (written < max_len) {
    u64 chunk = min_u64(max_len - written, COPY_FILE_RANGE_CHUNK);
    ssize_t n = copy_file_range_call(reader, writer, static_cast<size_t>(chunk));
    if (n >= 0) {
      if (HAS_COPY_FILE_RANGE.load(Ordering::Relaxed) != AVAILABLE)
        HAS_COPY_FILE_RANGE.store(AVAILABLE, Ordering::Relaxed);
      // Files of /proc report size 0, and some file systems answer 0 instead of refusing.
      if (n == 0) return written == 0 ? CopyResult::fallback(0) : CopyResult::ended(written);
      written += static_cast<u64>(n);
      continue;
    }
    int err = os::errno_();
    switch (err) {
      case EINTR:
        continue;
      case EOVERFLOW:
        return CopyResult::fallback(written);
      case ENOSYS:
      case EOPNOTSUPP:
      case EPERM:
        if (written != 0) break;
        // Either the call is missing, or this pair of files cannot use it: tell them apart
        // once.
        if (HAS_COPY_FILE_RANGE.load(Ordering::Relaxed) == NOT_PROBED)
          HAS_COPY_FILE_RANGE.store(probe_copy_file_range(), Ordering::Relaxed);
        return CopyResult::fallback(0);
      case EXDEV:
      case EINVAL:
      case EBADF:
        if (written != 0) break;
        // The call exists; these descriptors are not suitable.
        if (HAS_COPY_FILE_RANGE.load(Ordering::Relaxed) == NOT_PROBED)
          HAS_COPY_FILE_RANGE.store(AVAILABLE, Ordering::Relaxed);
        return CopyResult::fallback(0);
      default:
        break;
    }
    return CopyResult::error(io::Error::from_raw_os_error(err), written);
  }
  return CopyResult::ended(written);
}

CopyResult sendfile_splice(SpliceMode mode, i32 reader, i32 writer, u64 len) {
  Atomic<bool>& available = mode == SpliceMode::Sendfile ? HAS_SENDFILE : HAS_SPLICE;
  if (!available.load(Ordering::Relaxed)) return CopyResult::fallback(0);
  u64 written = 0;
  while (written < len) {
    size_t chunk = static_cast<size_t>(min_u64(len - written, SENDFILE_SPLICE_CHUNK));
    ssize_t n = mode == SpliceMode::Sendfile ? ::sendfile64(writer, reader, nullptr, chunk)
                                             : ::splice(reader, nullptr, writer, nullptr, chunk, 0);
    if (n == 0) break;
    if (n > 0) {
      written += static_cast<u64>(n);
      continue;
    }
    int err = os::errno_();
    switch (err) {
      case EINTR:
        continue;
      // Missing or forbidden: remember it. Counting what already moved keeps the total right
      // should the refusal come after progress; the caller continues from the current
      // positions.
      case ENOSYS:
      case EPERM:
        available.store(false, Ordering::Relaxed);
        return CopyResult::fallback(written);
      case EINVAL:
        return CopyResult::fallback(written);
      case EOVERFLOW:
        if (mode == SpliceMode::Sendfile) return CopyResult::fallback(written);
        break;
      default:
        break;
    }
    return CopyResult::error(io::Error::from_raw_os_error(err), written);
  }
  return CopyResult::ended(written);
}

}  // namespace vela::std::sys::pal::unix::kernel_copy
