/*
 * Opens files and runs the descriptor and timestamp calls on them, turning C library results into
 * io::Result. An OpenOptions becomes open flags in two halves, access and creation, which open_c
 * joins with the caller's extra flags. The resulting descriptor goes into a File, and later
 * methods pass that number to one call each. Time setting, by path or by descriptor, shares one
 * conversion, and the five lock methods differ only in the operation they hand to flock.
 */
#include "vela/std/sys/fs/unix/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vela/core/num/error.h"
#include "vela/std/sys/fs/unix/ops.h"
#include "vela/std/sys/helpers/small_c_string.h"
#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::fs::unix {
namespace {

using pal::unix::cvt;
using pal::unix::cvt_r;
using pal::unix::cvt_unit;

// The integer-conversion failure as an error object, for an io::Error that carries it.
class TryFromIntErrorObject final : public core::error::Error {
 public:
  // The wrapped error is built afresh for each call, so this object carries no state and can be
  // made anywhere.
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const override {
    return core::fmt::Display<core::num::TryFromIntError>::fmt(core::num::TryFromIntError{}, f);
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override {
    return core::fmt::Debug<core::num::TryFromIntError>::fmt(core::num::TryFromIntError{}, f);
  }
};

io::Error invalid_options(Str text) {
  return io::Error::new_(io::ErrorKind::InvalidInput, text);
}

constexpr Str NEEDS_WRITE = "creating or truncating a file requires write or append access";

io::Result<Unit> flock_call(i32 fd, int op) {
  return cvt_unit(::flock(fd, op));
}

// "/proc/self/fd/" and the decimal descriptor number, NUL-terminated.
struct ProcFdPath {
  // Large enough for any value: 14 bytes of prefix, at most 10 digits of a 32-bit number and the
  // NUL make 25.
  char text[32];
  explicit ProcFdPath(i32 fd) {
    static constexpr char PREFIX[] = "/proc/self/fd/";
    usize n = 0;
    for (char c : Str(PREFIX)) text[n++] = c;
    char digits[12];
    usize d = 0;
    u32 v = static_cast<u32>(fd);
    // Digits come out lowest first, so 27 is stored as 7, 2 and then copied backwards. Testing at
    // the bottom makes descriptor 0 give one digit instead of none.
    do {
      digits[d++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (d != 0) text[n++] = digits[--d];
    text[n] = 0;
  }
};

// The pair futimens and utimensat take; an absent time is left alone (UTIME_OMIT).
void to_timespecs(const FileTimes& times, struct timespec (&ts)[2]) {
  // The order is fixed by the system calls: element 0 is the access time, element 1 the
  // modification time.
  const Option<time::SystemTime>* both[2] = {&times.accessed, &times.modified};
  for (int i = 0; i < 2; ++i) {
    if (both[i]->is_some()) {
      ts[i].tv_sec = (*both[i])->as_timespec().tv_sec();
      ts[i].tv_nsec = (*both[i])->as_timespec().tv_nsec();
    } else {
      // The kernel ignores the seconds beside UTIME_OMIT; zero just keeps the field initialised.
      ts[i].tv_sec = 0;
      ts[i].tv_nsec = UTIME_OMIT;
    }
  }
}

// AT_FDCWD resolves a relative path against the current directory. With flags 0 a final symbolic
// link is followed; with AT_SYMLINK_NOFOLLOW the link's own times change.
io::Result<Unit> utimensat_path(path::Path path, const FileTimes& times, int flags) {
  return helpers::run_path_with_cstr(path, [&](core::ffi::CStr p) {
    struct timespec ts[2];
    to_timespecs(times, ts);
    return cvt_unit(::utimensat(AT_FDCWD, p.as_ptr(), ts, flags));
  });
}

}  // namespace

io::Result<Unit> set_times(path::Path path, const FileTimes& times) {
  return utimensat_path(path, times, 0);
}

io::Result<Unit> set_times_nofollow(path::Path path, const FileTimes& times) {
  return utimensat_path(path, times, AT_SYMLINK_NOFOLLOW);
}

io::Result<i32> OpenOptions::get_access_mode() const {
  // Append is tested first, so it wins over write: append with write gives O_WRONLY | O_APPEND,
  // the same as append alone.
  if (append) return Ok(read ? O_RDWR | O_APPEND : O_WRONLY | O_APPEND);
  if (read && write) return Ok(O_RDWR);
  if (read) return Ok(O_RDONLY);
  if (write) return Ok(O_WRONLY);
  if (create || create_new || truncate) return Err(invalid_options(NEEDS_WRITE));
  return Err(invalid_options("must specify at least one of read, write, or append access"));
}

// Catches sets that get_access_mode accepts: read with create yields O_RDONLY there but is refused
// here, since neither write nor append is set.
io::Result<i32> OpenOptions::get_creation_mode() const {
  if (!write && !append) {
    if (truncate || create || create_new) return Err(invalid_options(NEEDS_WRITE));
  } else if (append && truncate && !create_new) {
    // Append with truncate is refused even when write is also set. With create_new it passes,
    // because a file that must be new has nothing to truncate.
    return Err(invalid_options(NEEDS_WRITE));
  }
  // Takes precedence over create and truncate, so O_TRUNC is never combined with O_EXCL.
  if (create_new) return Ok(O_CREAT | O_EXCL);
  if (create && truncate) return Ok(O_CREAT | O_TRUNC);
  if (create) return Ok(O_CREAT);
  if (truncate) return Ok(O_TRUNC);
  return Ok(0);
}

io::Result<File> File::open(path::Path path, const OpenOptions& opts) {
  return helpers::run_path_with_cstr(path,
                                     [&](core::ffi::CStr p) { return open_c(p.as_ptr(), opts); });
}

io::Result<File> File::open_c(const char* path, const OpenOptions& opts) {
  // The access check runs first, so its message wins when both would fail.
  io::Result<i32> access = opts.get_access_mode();
  VELA_IO_TRY(access);
  io::Result<i32> creation = opts.get_creation_mode();
  VELA_IO_TRY(creation);
  // Access values are numbers, not independent bits, so a stray O_RDWR in custom_flags would turn
  // a read-only open into a read-write one if it were not masked off.
  int flags = O_CLOEXEC | *access | *creation | (opts.custom_flags & ~O_ACCMODE);
  io::Result<int> fd = cvt_r([&] { return ::open64(path, flags, static_cast<mode_t>(opts.mode)); });
  VELA_IO_TRY(fd);
  return Ok(File(fd::unix::FileDesc::from_raw_fd(*fd)));
}

io::Result<FileAttr> File::file_attr() const {
  return fstat(as_raw_fd());
}

io::Result<Unit> File::fsync() const {
  io::Result<int> r = cvt_r([&] { return ::fsync(as_raw_fd()); });
  VELA_IO_TRY(r);
  return Ok();
}

io::Result<Unit> File::datasync() const {
  io::Result<int> r = cvt_r([&] { return ::fdatasync(as_raw_fd()); });
  VELA_IO_TRY(r);
  return Ok();
}

io::Result<Unit> File::truncate(u64 size) const {
  // The limit is 2^63 - 1. One more would become a negative off64_t in the cast below.
  if (size > static_cast<u64>(~u64{0} >> 1))
    return Err(io::Error::new_(io::ErrorKind::InvalidInput, TryFromIntErrorObject()));
  io::Result<int> r = cvt_r([&] { return ::ftruncate64(as_raw_fd(), static_cast<off64_t>(size)); });
  VELA_IO_TRY(r);
  return Ok();
}

io::Result<u64> File::seek(io::SeekFrom pos) const {
  int whence = SEEK_SET;
  if (pos.kind() == io::SeekFrom::End) whence = SEEK_END;
  if (pos.kind() == io::SeekFrom::Current) whence = SEEK_CUR;
  io::Result<off64_t> r =
      cvt(::lseek64(as_raw_fd(), static_cast<off64_t>(pos.raw_offset()), whence));
  VELA_IO_TRY(r);
  return Ok(static_cast<u64>(*r));
}

io::Result<u64> File::tell() const {
  // Moving by zero bytes from the current position reports it without changing it; a pipe or
  // socket gives an error.
  return seek(io::SeekFrom::current(0));
}

// Both descriptors refer to one open file description, so they share the file position and any
// flock lock: seeking or unlocking through one affects the other.
io::Result<File> File::duplicate() const {
  io::Result<fd::unix::FileDesc> fd = fd_.duplicate();
  VELA_IO_TRY(fd);
  return Ok(File(::std::move(*fd)));
}

io::Result<Unit> File::set_permissions(FilePermissions perm) const {
  io::Result<int> r =
      cvt_r([&] { return ::fchmod(as_raw_fd(), static_cast<mode_t>(perm.mode())); });
  VELA_IO_TRY(r);
  return Ok();
}

io::Result<Unit> File::set_times(const FileTimes& times) const {
  struct timespec ts[2];
  to_timespecs(times, ts);
  return cvt_unit(::futimens(as_raw_fd(), ts));
}

io::Result<Unit> File::lock() const {
  return flock_call(as_raw_fd(), LOCK_EX);
}
// Called while holding the exclusive lock, this converts it, and the conversion is not atomic:
// another waiter may take the lock in between.
io::Result<Unit> File::lock_shared() const {
  return flock_call(as_raw_fd(), LOCK_SH);
}
io::Result<Unit> File::try_lock() const {
  return flock_call(as_raw_fd(), LOCK_EX | LOCK_NB);
}
io::Result<Unit> File::try_lock_shared() const {
  return flock_call(as_raw_fd(), LOCK_SH | LOCK_NB);
}
io::Result<Unit> File::unlock() const {
  return flock_call(as_raw_fd(), LOCK_UN);
}

Option<path::PathBuf> File::debug_path() const {
  ProcFdPath p(as_raw_fd());
  io::Result<path::PathBuf> target = readlink_c(p.text);
  // Any readlink failure, such as /proc not being mounted, only means no path is shown.
  if (target.is_err()) return None;
  return Some(::std::move(*target));
}

Option<File::Access> File::debug_access() const {
  int flags = ::fcntl(as_raw_fd(), F_GETFL);
  if (flags == -1) return None;
  // O_RDONLY is 0 and cannot be tested as a bit, so the whole masked field is compared.
  switch (flags & O_ACCMODE) {
    case O_RDONLY:
      return Access{true, false};
    case O_WRONLY:
      return Access{false, true};
    case O_RDWR:
      return Access{true, true};
    default:
      return None;
  }
}

}  // namespace vela::std::sys::fs::unix
