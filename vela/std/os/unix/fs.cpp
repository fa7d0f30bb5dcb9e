/*
 * Forwards Unix file-system requests to the system layer, changing only optional ids and borrowed
 * descriptors into the raw numbers it takes.
 */
#include "vela/std/os/unix/fs.h"

#include "vela/std/sys/fs/unix/ops.h"

namespace vela::std::os::unix::fs {
namespace {

namespace sfs = sys::fs::unix;

// An absent id is -1, which the calls read as "leave it".
u32 id_or_keep(Option<u32> id) {
  // None becomes 4294967295, the same 32 bits as -1, while an explicit 0 stays 0 and so names
  // root.
  return id.is_some() ? *id : ~u32{0};
}

}  // namespace

io::Result<Unit> chown(path::Path path, Option<u32> uid, Option<u32> gid) {
  return sfs::chown(path, id_or_keep(uid), id_or_keep(gid));
}

io::Result<Unit> fchown(fd::BorrowedFd fd, Option<u32> uid, Option<u32> gid) {
  // The descriptor is only borrowed, so it stays open afterwards.
  return sfs::fchown(fd.as_raw_fd(), id_or_keep(uid), id_or_keep(gid));
}

io::Result<Unit> lchown(path::Path path, Option<u32> uid, Option<u32> gid) {
  return sfs::lchown(path, id_or_keep(uid), id_or_keep(gid));
}

io::Result<Unit> chroot(path::Path dir) {
  return sfs::chroot(dir);
}

io::Result<Unit> mkfifo(path::Path path, u32 mode) {
  return sfs::mkfifo(path, mode);
}

io::Result<Unit> symlink(path::Path original, path::Path link) {
  return sfs::symlink(original, link);
}

}  // namespace vela::std::os::unix::fs
