// Tree removal through directory descriptors.
//
// Each directory is opened relative to its parent's descriptor with O_NOFOLLOW | O_DIRECTORY,
// and each entry is removed relative to the descriptor of the directory holding it. A path is
// therefore never resolved again once the walk has started: a directory that another process
// replaces by a symbolic link is met as a link (ELOOP or ENOTDIR) and unlinked as one, so the
// walk never leaves the tree it was given.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "vela/std/sys/fs/unix/dir.h"
#include "vela/std/sys/fs/unix/ops.h"
#include "vela/std/sys/helpers/small_c_string.h"
#include "vela/std/sys/pal/unix/cvt.h"
#include "vela/std/sys/pal/unix/os.h"

namespace vela::std::sys::fs::unix {
namespace {

using pal::unix::cvt_r;
using pal::unix::cvt_unit;

constexpr int NO_PARENT = -1;

bool has_code(const io::Error& e, int code) {
  Option<io::RawOsError> c = e.raw_os_error();
  return c.is_some() && *c == code;
}

// Removes `name` (relative to `parent`, or to the current directory for NO_PARENT) and
// everything below it.
io::Result<Unit> remove_dir_all_recursive(int parent, const char* name) {
  int at = parent == NO_PARENT ? AT_FDCWD : parent;
  io::Result<int> fd =
      cvt_r([&] { return ::openat(at, name, O_CLOEXEC | O_RDONLY | O_NOFOLLOW | O_DIRECTORY); });
  if (fd.is_err()) {
    // Not a directory, or a symbolic link: an entry to unlink, unless it is where the walk
    // was asked to start.
    if ((has_code(fd.error(), ENOTDIR) || has_code(fd.error(), ELOOP)) && parent != NO_PARENT)
      return cvt_unit(::unlinkat(parent, name, 0));
    return Err(::std::move(fd).error());
  }
  DIR* stream = ::fdopendir(*fd);
  if (stream == nullptr) {
    io::Error e = io::Error::last_os_error();
    ::close(*fd);
    return Err(::std::move(e));
  }
  {
    Dir dir(stream);
    for (;;) {
      pal::unix::os::set_errno(0);
      struct dirent64* ent = ::readdir64(stream);
      if (ent == nullptr) {
        int err = pal::unix::os::errno_();
        if (err != 0) return Err(io::Error::from_raw_os_error(err));
        break;
      }
      const char* child = ent->d_name;
      if (child[0] == '.' && (child[1] == 0 || (child[1] == '.' && child[2] == 0))) continue;
      io::Result<Unit> r = (ent->d_type == DT_DIR || ent->d_type == DT_UNKNOWN)
                               ? remove_dir_all_recursive(*fd, child)
                               : cvt_unit(::unlinkat(*fd, child, 0));
      // Gone already: someone else removed it, which is what was wanted.
      if (r.is_err() && !has_code(r.error(), ENOENT)) return r;
    }
  }  // closed before the directory itself is removed
  io::Result<Unit> r = cvt_unit(::unlinkat(at, name, AT_REMOVEDIR));
  if (r.is_err() && r.error().kind() == io::ErrorKind::NotFound) return Ok();
  return r;
}

}  // namespace

io::Result<Unit> remove_dir_all(path::Path path) {
  io::Result<FileAttr> attr = lstat(path);
  VELA_IO_TRY(attr);
  // A link is removed itself; what it points to is not part of the tree.
  if (attr->file_type().is_symlink()) return unlink(path);
  return helpers::run_path_with_cstr(
      path, [](core::ffi::CStr p) { return remove_dir_all_recursive(NO_PARENT, p.as_ptr()); });
}

}  // namespace vela::std::sys::fs::unix
