// The kernel's random bytes on Linux: getrandom(2) while it is there and allowed, the device
// files when it is not.
//
// Three process-wide flags remember what earlier requests learnt, and only ever change one
// way: getrandom usable (cleared when the call is missing, ENOSYS, or forbidden by a sandbox,
// EPERM), the insecure flag usable (cleared when the kernel rejects GRND_INSECURE with EINVAL)
// and the random pool ready (set once /dev/random has reported readability). /dev/urandom is
// opened once, on first need, and stays open for the life of the process.
//
// Insecure requests (the hash map keys) never wait: they take GRND_INSECURE, or GRND_NONBLOCK
// on kernels without it, and go to /dev/urandom when the pool is not initialized yet (EAGAIN).
// Secure requests block in getrandom, or, without getrandom, in poll on /dev/random until the
// pool is ready, before they read /dev/urandom. Failures that leave no way to get the bytes
// panic: "failed to generate random data", "failed to open /dev/random: {error:?}",
// "poll(\"/dev/random\") failed", or an equality assertion when poll reports anything but
// POLLIN. No error is returned to the caller.
#pragma once

#include "vela/core/tuple/tuple.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/types.h"

#ifdef linux
#undef linux
#endif

namespace vela::std::sys::random::linux {

// The getrandom flags.
inline constexpr u32 GRND_NONBLOCK = 1;
inline constexpr u32 GRND_RANDOM = 2;
inline constexpr u32 GRND_INSECURE = 4;

// One getrandom(2) call into `buf`: the C library's function when the running C library has
// it (a weak import), the raw system call otherwise. Returns the count filled, which may be
// short; EINTR (Interrupted) is reported, not retried. Blocks only when `flags` has neither
// GRND_NONBLOCK nor GRND_INSECURE and the pool is not initialized.
io::Result<usize> getrandom(MutSlice<u8> buf, u32 flags);
// The same call made through syscall(SYS_getrandom), as on a C library without getrandom.
io::Result<usize> getrandom_syscall(MutSlice<u8> buf, u32 flags);

// Fills `bytes` from the kernel, in insecure or secure mode as above. An empty buffer returns
// at once without a system call.
void fill_bytes(MutSlice<u8> bytes, bool insecure);

// 16 bytes in insecure mode, as two native-endian numbers.
Tuple<u64, u64> hashmap_random_keys();

}  // namespace vela::std::sys::random::linux
