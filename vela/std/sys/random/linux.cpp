#include "vela/std/sys/random/linux.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <new>

#include "vela/core/panicking/assert.h"
#include "vela/core/panicking/panic.h"
#include "vela/core/panicking/unwrap_failed.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/sys/fd/unix.h"
#include "vela/std/sys/pal/unix/cvt.h"
#include "vela/std/sys/sync/once/futex.h"

// The C library's getrandom (GLIBC_2.25), imported weakly: on an older C library the address
// is null and the raw system call serves instead. Declared here rather than through
// <sys/random.h>, whose declaration is not weak.
extern "C" __attribute__((weak)) ssize_t getrandom(void* buf, size_t len, unsigned int flags);

namespace vela::std::sys::random::linux {
namespace {

using fd::unix::FileDesc;
using pal::unix::cvt;

// What earlier requests learnt. Relaxed: each flag is a hint that is correct whenever it is
// read; the pool flag alone orders (acquire/release) the reads that follow a successful poll.
Atomic<bool> GETRANDOM_USABLE{true};
Atomic<bool> INSECURE_USABLE{true};
Atomic<bool> POOL_READY{false};

// /dev/urandom, opened once and never closed: the slot has no destructor, so a thread still
// reading while the process exits finds it open. Written by the one initializer and read only
// after DEVICE_ONCE has completed.
union DeviceSlot {
  constexpr DeviceSlot() {}
  ~DeviceSlot() {}
  FileDesc fd;
};
sync::once::futex::Once DEVICE_ONCE;
DeviceSlot DEVICE;

io::Result<usize> as_count(ssize_t ret) {
  io::Result<ssize_t> r = cvt(ret);
  VELA_IO_TRY(r);
  return Ok(static_cast<usize>(*r));
}

// open(2) read-only and close-on-exec. One call; EINTR reported.
io::Result<FileDesc> open_read_only(const char* path) {
  io::Result<int> r = cvt(::open(path, O_RDONLY | O_CLOEXEC));
  VELA_IO_TRY(r);
  return Ok(FileDesc::from_raw_fd(*r));
}

// poll(2) for readability of one descriptor without a timeout: the count of ready
// descriptors, with their events in `revents`. One call; EINTR reported.
io::Result<int> poll_readable(const FileDesc& fd, i16& revents) {
  struct pollfd p = {fd.as_raw_fd(), POLLIN, 0};
  io::Result<int> r = cvt(::poll(&p, 1, -1));
  revents = p.revents;
  return r;
}

[[noreturn]] void random_failed(
    const core::panic::location::Location& loc = core::panic::location::Location::caller()) {
  core::panicking::panic("failed to generate random data", loc);
}

// Blocks until the kernel's pool has been initialized, as /dev/random reports it. Threads
// that wait at once each poll; every one stops when any has seen the pool ready.
void wait_for_pool() {
  io::Result<FileDesc> opened = open_read_only("/dev/random");
  if (opened.is_err())
    core::result::unwrap_failed("failed to open /dev/random", core::fmt::DynDebug(opened.error()));
  const FileDesc& fd = opened.value();
  while (!POOL_READY.load(Ordering::Acquire)) {
    i16 revents = 0;
    io::Result<int> r = poll_readable(fd, revents);
    if (r.is_err() && r.error().is_interrupted()) continue;
    if (r.is_err() || *r != 1) core::panicking::panic("poll(\"/dev/random\") failed");
    const i16 want = POLLIN;
    if (revents != want)
      core::panicking::assert_failed(core::panicking::AssertKind::Eq, revents, want, nullptr);
    POOL_READY.store(true, Ordering::Release);
  }
}

// The open /dev/urandom; a failure to open it panics and leaves the next request to try again.
const FileDesc& urandom() {
  DEVICE_ONCE.call_with(true, [](sync::once::futex::OnceState&) {
    io::Result<FileDesc> opened = open_read_only("/dev/urandom");
    if (opened.is_err()) random_failed();
    ::new (static_cast<void*>(&DEVICE.fd)) FileDesc(static_cast<FileDesc&&>(opened.value()));
  });
  return DEVICE.fd;
}

// Reads the whole buffer from /dev/urandom (each read asks for at most the largest signed
// count); a read of nothing means the device has ended, which no request survives.
void read_device(u8* p, usize n) {
  const FileDesc& device = urandom();
  while (n != 0) {
    io::Result<usize> r = device.read(MutSlice<u8>(p, n));
    if (r.is_err() && r.error().is_interrupted()) continue;
    if (r.is_err() || *r == 0) random_failed();
    p += *r;
    n -= *r;
  }
}

}  // namespace

io::Result<usize> getrandom(MutSlice<u8> buf, u32 flags) {
  if (::getrandom != nullptr) return as_count(::getrandom(buf.data(), buf.len(), flags));
  return getrandom_syscall(buf, flags);
}

io::Result<usize> getrandom_syscall(MutSlice<u8> buf, u32 flags) {
  return as_count(static_cast<ssize_t>(::syscall(SYS_getrandom, buf.data(), buf.len(), flags)));
}

void fill_bytes(MutSlice<u8> bytes, bool insecure) {
  u8* p = bytes.data();
  usize n = bytes.len();
  if (n == 0) return;
  if (GETRANDOM_USABLE.load(Ordering::Relaxed)) {
    while (n != 0) {
      u32 flags = 0;
      if (insecure) flags = INSECURE_USABLE.load(Ordering::Relaxed) ? GRND_INSECURE : GRND_NONBLOCK;
      io::Result<usize> r = getrandom(MutSlice<u8>(p, n), flags);
      if (r.is_ok()) {
        // A call that fills nothing would be repeated for ever.
        if (*r == 0) random_failed();
        p += *r;
        n -= *r;
        continue;
      }
      const i32 err = *r.error().raw_os_error();
      if (err == EINTR) continue;
      if (err == EINVAL && flags == GRND_INSECURE) {
        INSECURE_USABLE.store(false, Ordering::Relaxed);
        continue;
      }
      // The pool is not initialized yet; an insecure request does not wait for it.
      if (err == EAGAIN && flags == GRND_NONBLOCK) break;
      if (err == EPERM || err == ENOSYS) {
        GETRANDOM_USABLE.store(false, Ordering::Relaxed);
        break;
      }
      random_failed();
    }
    if (n == 0) return;
  }
  if (!insecure && !POOL_READY.load(Ordering::Acquire)) wait_for_pool();
  read_device(p, n);
}

Tuple<u64, u64> hashmap_random_keys() {
  u8 bytes[16];
  fill_bytes(MutSlice<u8>(bytes, 16), true);
  u64 k0, k1;
  __builtin_memcpy(&k0, bytes, 8);
  __builtin_memcpy(&k1, bytes + 8, 8);
  return {k0, k1};
}

}  // namespace vela::std::sys::random::linux
