// What the spawn code has learnt about the kernel and the C library: whether pidfds can be
// had and how, and the C library's version.
#pragma once

#include "vela/core/sync/atomic.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::process::unix {

// PIDFD_SUPPORTED: 0 not probed yet; 1 pidfd_spawnp gives pidfds; 2 only the fork path does
// (the kernel has pidfd_open, the C library lacks pidfd_spawnp or pidfd_getpid, or
// pidfd_spawnp answered ENOSYS); 3 no pidfds at all (children are spawned without one).
inline constexpr u8 PIDFD_UNKNOWN = 0;
inline constexpr u8 PIDFD_SPAWN = 1;
inline constexpr u8 PIDFD_FORK_EXEC = 2;
inline constexpr u8 PIDFD_NO = 3;
extern Atomic<u8> PIDFD_SUPPORTED;

// The C library's version from gnu_get_libc_version: the first two dot-separated decimal
// parts; `known` is false when they cannot be read.
struct GlibcVersion {
  u32 major;
  u32 minor;
  bool known;
};
GlibcVersion glibc_version();

}  // namespace vela::std::sys::process::unix
