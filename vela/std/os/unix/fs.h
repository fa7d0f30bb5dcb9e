// Unix-only file-system calls: owners, symbolic links, FIFOs and the root directory.
//
// Each is one system call, not retried. An owner or group given as None is left unchanged.
#pragma once

#include "vela/core/option/option.h"
#include "vela/std/io/error.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/path/path.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::os::unix::fs {

// chown (links followed), fchown (an open descriptor), lchown (the link itself).
io::Result<Unit> chown(path::Path path, Option<u32> uid, Option<u32> gid);
io::Result<Unit> fchown(fd::BorrowedFd fd, Option<u32> uid, Option<u32> gid);
io::Result<Unit> lchown(path::Path path, Option<u32> uid, Option<u32> gid);
// Makes `dir` the process's root directory (the current directory is not changed).
io::Result<Unit> chroot(path::Path dir);
// A named pipe with the permission bits `mode` (less the umask).
io::Result<Unit> mkfifo(path::Path path, u32 mode);
// A symbolic link at `link` whose target text is `original`, stored as given.
io::Result<Unit> symlink(path::Path original, path::Path link);

}  // namespace vela::std::os::unix::fs
