#include "vela/std/sys/fs/unix/file_attr.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "vela/core/fmt/builders.h"
#include "vela/std/sys/helpers/small_c_string.h"
#include "vela/std/sys/pal/unix/os.h"
#include "vela/std/sys/pal/unix/time.h"

// Through the C library when it has the function (2.28 and later), else the raw system call.
extern "C" int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* buf)
    __attribute__((weak));

namespace vela::std::sys::fs::unix {

Atomic<u8> STATX_SAVED_STATE{Unknown};

namespace {

using helpers::run_path_with_cstr;

static_assert(S_TYPE_MASK == S_IFMT && S_SOCKET == S_IFSOCK && S_SYMLINK == S_IFLNK &&
              S_REGULAR == S_IFREG && S_BLOCK_DEVICE == S_IFBLK && S_DIRECTORY == S_IFDIR &&
              S_CHAR_DEVICE == S_IFCHR && S_FIFO == S_IFIFO);

// Every basic field and the birth time.
constexpr unsigned STATX_MASK = STATX_BASIC_STATS | STATX_BTIME;
static_assert(STATX_MASK == 0xFFF);

// Called through a pointer: the probe passes the null path and buffer that the C library's
// declaration marks as never null.
using StatxFn = int (*)(int, const char*, int, unsigned, struct statx*);

int statx_call(int dirfd, const char* path, int flags, unsigned mask, struct statx* buf) {
  StatxFn fn = &statx;
  __asm__("" : "+r"(fn));  // hides the target, and with it the declaration's attributes
  if (fn != nullptr) return fn(dirfd, path, flags, mask, buf);
  return static_cast<int>(::syscall(SYS_statx, dirfd, path, flags, mask, buf));
}

// The C library's encoding of a device number from its major and minor parts.
u64 makedev_glibc(u64 major, u64 minor) {
  return ((major & 0xfffff000) << 32) | ((major & 0xfff) << 8) | ((minor & 0xffffff00) << 12) |
         (minor & 0xff);
}

FileAttr from_statx(const struct statx& b) {
  FileAttr a{};
  a.dev = makedev_glibc(b.stx_dev_major, b.stx_dev_minor);
  a.ino = b.stx_ino;
  a.nlink = b.stx_nlink;
  a.mode = b.stx_mode;
  a.uid = b.stx_uid;
  a.gid = b.stx_gid;
  a.rdev = makedev_glibc(b.stx_rdev_major, b.stx_rdev_minor);
  a.size = static_cast<i64>(b.stx_size);
  a.blksize = b.stx_blksize;
  a.blocks = static_cast<i64>(b.stx_blocks);
  a.atime = b.stx_atime.tv_sec;
  a.atime_nsec = b.stx_atime.tv_nsec;
  a.mtime = b.stx_mtime.tv_sec;
  a.mtime_nsec = b.stx_mtime.tv_nsec;
  a.ctime = b.stx_ctime.tv_sec;
  a.ctime_nsec = b.stx_ctime.tv_nsec;
  a.statx_extra_fields = StatxExtraFields{b.stx_mask, b.stx_btime.tv_sec, b.stx_btime.tv_nsec};
  return a;
}

FileAttr from_stat64(const struct stat64& s) {
  FileAttr a{};
  a.dev = s.st_dev;
  a.ino = s.st_ino;
  a.nlink = s.st_nlink;
  a.mode = s.st_mode;
  a.uid = s.st_uid;
  a.gid = s.st_gid;
  a.rdev = s.st_rdev;
  a.size = s.st_size;
  a.blksize = s.st_blksize;
  a.blocks = s.st_blocks;
  a.atime = s.st_atim.tv_sec;
  a.atime_nsec = s.st_atim.tv_nsec;
  a.mtime = s.st_mtim.tv_sec;
  a.mtime_nsec = s.st_mtim.tv_nsec;
  a.ctime = s.st_ctim.tv_sec;
  a.ctime_nsec = s.st_ctim.tv_nsec;
  return a;
}

io::Result<FileAttr> stat_result(int ret, const struct stat64& s) {
  if (ret == -1) return Err(io::Error::last_os_error());
  return Ok(from_stat64(s));
}

io::Result<time::SystemTime> system_time(i64 secs, i64 nsecs) {
  io::Result<pal::unix::time::Timespec> t = pal::unix::time::Timespec::new_(secs, nsecs);
  VELA_IO_TRY(t);
  return Ok(time::SystemTime::from_timespec(*t));
}

// The stat-family attributes of `path` relative to `dirfd`: statx first, the fallback call
// when statx is unavailable.
template <class Fallback>
io::Result<FileAttr> statx_or(i32 dirfd, const char* path, i32 flags, Fallback fallback) {
  Option<io::Result<FileAttr>> r = try_statx(dirfd, path, flags);
  if (r.is_some()) return ::std::move(*r);
  struct stat64 s;
  int ret = fallback(&s);
  return stat_result(ret, s);
}

}  // namespace

Option<io::Result<FileAttr>> try_statx(i32 dirfd, const char* path, i32 flags) {
  u8 state = STATX_SAVED_STATE.load(Ordering::Relaxed);
  if (state == Unavailable) return None;
  struct statx buf;
  ::std::memset(&buf, 0, sizeof buf);
  if (statx_call(dirfd, path, flags, STATX_MASK, &buf) == -1) {
    io::Error err = io::Error::last_os_error();
    if (state == Present) return Some(io::Result<FileAttr>(Err(::std::move(err))));
    // The failure may be this file's or statx's own. With a null buffer an existing statx
    // must fail with EFAULT; anything else (ENOSYS, EPERM from a sandbox, even success) says
    // it cannot be relied on.
    int probe = statx_call(0, nullptr, 0, STATX_MASK, nullptr);
    if (probe == -1 && pal::unix::os::errno_() == EFAULT) {
      STATX_SAVED_STATE.store(Present, Ordering::Relaxed);
      return Some(io::Result<FileAttr>(Err(::std::move(err))));
    }
    STATX_SAVED_STATE.store(Unavailable, Ordering::Relaxed);
    return None;
  }
  if (state == Unknown) STATX_SAVED_STATE.store(Present, Ordering::Relaxed);
  return Some(io::Result<FileAttr>(Ok(from_statx(buf))));
}

io::Result<FileAttr> stat(path::Path path) {
  return run_path_with_cstr(path, [](core::ffi::CStr p) {
    return statx_or(AT_FDCWD, p.as_ptr(), 0,
                    [&](struct stat64* s) { return ::stat64(p.as_ptr(), s); });
  });
}

io::Result<FileAttr> lstat(path::Path path) {
  return run_path_with_cstr(path, [](core::ffi::CStr p) {
    return statx_or(AT_FDCWD, p.as_ptr(), AT_SYMLINK_NOFOLLOW,
                    [&](struct stat64* s) { return ::lstat64(p.as_ptr(), s); });
  });
}

io::Result<FileAttr> fstat(i32 fd) {
  return statx_or(fd, "", AT_EMPTY_PATH, [&](struct stat64* s) { return ::fstat64(fd, s); });
}

io::Result<FileAttr> fstatat_nofollow(i32 dirfd, const char* name) {
  return statx_or(dirfd, name, AT_SYMLINK_NOFOLLOW, [&](struct stat64* s) {
    return ::fstatat64(dirfd, name, s, AT_SYMLINK_NOFOLLOW);
  });
}

io::Result<time::SystemTime> FileAttr::modified() const {
  return system_time(mtime, mtime_nsec);
}

io::Result<time::SystemTime> FileAttr::accessed() const {
  return system_time(atime, atime_nsec);
}

io::Result<time::SystemTime> FileAttr::created() const {
  if (statx_extra_fields.is_none())
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::Unsupported,
                                   "creation time is not available on this platform currently"));
  const StatxExtraFields& extra = *statx_extra_fields;
  if ((extra.stx_mask & STATX_BTIME) == 0)
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::Unsupported,
                                   "creation time is not available for the filesystem"));
  return system_time(extra.btime_sec, extra.btime_nsec);
}

}  // namespace vela::std::sys::fs::unix

namespace vela::core::fmt {

namespace {

namespace fsu = ::vela::std::sys::fs::unix;

// The type letter of the symbolic form, or 0 for a type without one (sockets).
char type_letter(u32 mode) {
  switch (mode & fsu::S_TYPE_MASK) {
    case fsu::S_FIFO:
      return 'p';
    case fsu::S_CHAR_DEVICE:
      return 'c';
    case fsu::S_DIRECTORY:
      return 'd';
    case fsu::S_BLOCK_DEVICE:
      return 'b';
    case fsu::S_REGULAR:
      return '-';
    case fsu::S_SYMLINK:
      return 'l';
    default:
      return 0;
  }
}

// The execute position of one class: x, or the special bit's letter (lower case with execute,
// upper case without).
char exec_letter(bool exec, bool special, char letter) {
  if (special) return exec ? letter : static_cast<char>(letter - 'a' + 'A');
  return exec ? 'x' : '-';
}

}  // namespace

Result Debug<fsu::Mode>::fmt(const fsu::Mode& m, Formatter& f) {
  u32 mode = m.mode;
  // "0o", up to 11 octal digits, " (", ten letters, ")".
  char buf[32];
  usize n = 0;
  buf[n++] = '0';
  buf[n++] = 'o';
  char digits[11];
  usize d = 0;
  u32 v = mode;
  do {
    digits[d++] = static_cast<char>('0' + (v & 7));
    v >>= 3;
  } while (v != 0);
  while (d != 0) buf[n++] = digits[--d];
  char type = type_letter(mode);
  if (type != 0) {
    bool dir = (mode & fsu::S_TYPE_MASK) == fsu::S_DIRECTORY;
    const char sym[10] = {
        type,
        (mode & 0400) ? 'r' : '-',
        (mode & 0200) ? 'w' : '-',
        exec_letter(mode & 0100, mode & 04000, 's'),
        (mode & 040) ? 'r' : '-',
        (mode & 020) ? 'w' : '-',
        exec_letter(mode & 010, mode & 02000, 's'),
        (mode & 04) ? 'r' : '-',
        (mode & 02) ? 'w' : '-',
        exec_letter(mode & 01, dir && (mode & 01000), 't'),
    };
    buf[n++] = ' ';
    buf[n++] = '(';
    for (char c : sym) buf[n++] = c;
    buf[n++] = ')';
  }
  return f.write_str(Str(buf, n));
}

Result Debug<fsu::FilePermissions>::fmt(const fsu::FilePermissions& p, Formatter& f) {
  return f.debug_struct("FilePermissions").field("mode", fsu::Mode{p.mode()}).finish();
}

}  // namespace vela::core::fmt
