// Operations on names rather than open files: links, renames, removal, permissions, owners,
// whole-tree removal and copying.
//
// Each path is converted on the stack when shorter than 384 bytes; a NUL inside it fails with
// "file name contained an unexpected NUL byte" before any call. Unless a function says it
// retries, EINTR is reported (these calls do not return it on local file systems). All of
// them block only on the file system.
#pragma once

#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/fs/unix/file.h"
#include "vela/std/sys/fs/unix/file_attr.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::fs::unix {

// unlink, rmdir, rename (from, to).
io::Result<Unit> unlink(path::Path path);
io::Result<Unit> rmdir(path::Path path);
io::Result<Unit> rename(path::Path from, path::Path to);
// linkat(AT_FDCWD, original, AT_FDCWD, link, 0): a symbolic link given as `original` is
// linked itself, not its target.
io::Result<Unit> link(path::Path original, path::Path link);
// symlink: `target` is stored as given, without resolution.
io::Result<Unit> symlink(path::Path target, path::Path link);
// The target text of a symbolic link. The buffer starts at 256 bytes and doubles while a
// result fills it (it may have been cut).
[[nodiscard]] io::Result<path::PathBuf> readlink(path::Path path);
[[nodiscard]] io::Result<path::PathBuf> readlink_c(const char* path);
// realpath with a null buffer: the absolute name with every symbolic link, "." and ".."
// resolved. The C library's buffer is copied and freed.
[[nodiscard]] io::Result<path::PathBuf> canonicalize(path::Path path);
// Whether the path names something, following links: false exactly when stat fails with
// NotFound (a dangling link); any other failure (EACCES under an unsearchable directory) is
// returned.
[[nodiscard]] io::Result<bool> exists(path::Path path);

// chmod, retried on EINTR.
io::Result<Unit> set_perm(path::Path path, FilePermissions perm);
// fchmodat with AT_SYMLINK_NOFOLLOW, retried on EINTR: changes the mode of the file the path
// names when it is not a symbolic link; a symbolic link is refused (Unsupported) and its
// target left alone.
io::Result<Unit> set_perm_nofollow(path::Path path, FilePermissions perm);
// utimensat(AT_FDCWD, path, times, 0) and the same with AT_SYMLINK_NOFOLLOW; absent times are
// UTIME_OMIT. Not retried.
io::Result<Unit> set_times(path::Path path, const FileTimes& times);
io::Result<Unit> set_times_nofollow(path::Path path, const FileTimes& times);

// chown, fchown, lchown, chroot, mkfifo: one call each, not retried. An owner or group of
// u32 max (-1) leaves that id unchanged.
io::Result<Unit> chown(path::Path path, u32 uid, u32 gid);
io::Result<Unit> fchown(i32 fd, u32 uid, u32 gid);
io::Result<Unit> lchown(path::Path path, u32 uid, u32 gid);
io::Result<Unit> chroot(path::Path dir);
io::Result<Unit> mkfifo(path::Path path, u32 mode);

// Removes a directory tree without ever following a symbolic link: a link given as the path
// is unlinked; below it every directory is opened relative to its parent's descriptor with
// O_NOFOLLOW, so a directory swapped for a link meanwhile is unlinked as a link, never
// entered. Entries that vanish meanwhile (ENOENT) are skipped. A regular file given as the
// path fails with NotADirectory.
io::Result<Unit> remove_dir_all(path::Path path);

}  // namespace vela::std::sys::fs::unix
