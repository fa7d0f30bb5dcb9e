// std::fs: files, directories and the operations on names.
//
//   io::Result<String> text = fs::read_to_string("config.toml");
//   io::Result<Unit> done = fs::write("out.txt", bytes);
//   io::Result<u64> n = fs::copy("a.bin", "b.bin");
//
// Every path is handed to the system as it is (no normalisation); paths shorter than 384
// bytes cost no allocation on the way. A path with a NUL byte in it fails with "file name
// contained an unexpected NUL byte" (InvalidInput) before any call.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/std/fs/dir_builder.h"
#include "vela/std/fs/file.h"
#include "vela/std/fs/metadata.h"
#include "vela/std/fs/open_options.h"
#include "vela/std/fs/read_dir.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/types.h"

namespace vela::std::fs {

// Following symbolic links, and not following a final one.
[[nodiscard]] io::Result<Metadata> metadata(path::Path path);
[[nodiscard]] io::Result<Metadata> symlink_metadata(path::Path path);

// Whether the path names something (links followed): false when it does not (a dangling
// link included), the error when that cannot be told (a directory on the way that may not be
// searched).
[[nodiscard]] io::Result<bool> exists(path::Path path);

// One directory with mode 0o777 (less the umask); all missing ones on the path.
io::Result<Unit> create_dir(path::Path path);
io::Result<Unit> create_dir_all(path::Path path);
// rmdir: an empty directory.
io::Result<Unit> remove_dir(path::Path path);
// unlink: anything but a directory (a symbolic link itself, not its target).
io::Result<Unit> remove_file(path::Path path);
// A directory and everything below it, never following a symbolic link; given a link, only
// the link is removed. A regular file fails with NotADirectory.
io::Result<Unit> remove_dir_all(path::Path path);
// rename: replaces `to` if it exists (a file by a file, a directory by an empty directory).
io::Result<Unit> rename(path::Path from, path::Path to);
// A new name `link` for the file `original` (a symbolic link is linked itself).
io::Result<Unit> hard_link(path::Path original, path::Path link);
// The target text of a symbolic link, however long.
[[nodiscard]] io::Result<path::PathBuf> read_link(path::Path path);
// The absolute name with every link, "." and ".." resolved; the path must exist.
[[nodiscard]] io::Result<path::PathBuf> canonicalize(path::Path path);

// chmod of the file the path names (links followed).
io::Result<Unit> set_permissions(path::Path path, Permissions perm);
// The same for the path itself: a symbolic link is refused (Unsupported), its target left
// as it is.
io::Result<Unit> set_permissions_nofollow(path::Path path, Permissions perm);
// New access and modification times, following links or not.
io::Result<Unit> set_times(path::Path path, const FileTimes& times);
io::Result<Unit> set_times_nofollow(path::Path path, const FileTimes& times);

// Copies the contents and permission bits of the regular file `from` (a link to one is
// followed) into `to`, created or truncated; returns the bytes copied. The kernel moves the
// data when it can. A source that is not a regular file is refused with "the source path is
// neither a regular file nor a symlink to a regular file"; a destination that is the source
// itself (the same path, another hard link, a symbolic link to it) with "the source and
// destination are the same file" (both InvalidInput), the content untouched.
[[nodiscard]] io::Result<u64> copy(path::Path from, path::Path to);

// The whole content of a file, read into one allocation of the file's size.
[[nodiscard]] io::Result<::vela::alloc::vec::Vec<u8>> read(path::Path path);
// The same as text: "stream did not contain valid UTF-8" (InvalidData) when it is not.
[[nodiscard]] io::Result<::vela::alloc::string::String> read_to_string(path::Path path);
// Creates or truncates the file and writes all of `contents` (not synced to the device).
io::Result<Unit> write(path::Path path, Slice<u8> contents);
inline io::Result<Unit> write(path::Path path, Str contents) {
  return write(path, contents.as_bytes());
}

}  // namespace vela::std::fs
