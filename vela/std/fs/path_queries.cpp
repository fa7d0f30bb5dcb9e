// The file-system queries of Path.
#include "vela/std/path/path.h"
#include "vela/std/sys/fs/unix/file_attr.h"
#include "vela/std/sys/fs/unix/ops.h"

namespace vela::std::path {
namespace {

namespace sfs = sys::fs::unix;

// A failed stat counts as "not this type", so callers cannot tell a missing path from one they may
// not search.
bool has_type(io::Result<sfs::FileAttr>&& attr, u32 type) {
  return attr.is_ok() && attr->file_type().is(type);
}

}  // namespace

bool Path::is_file() const {
  return has_type(sfs::stat(*this), sfs::S_REGULAR);
}

bool Path::is_dir() const {
  return has_type(sfs::stat(*this), sfs::S_DIRECTORY);
}

bool Path::is_symlink() const {
  // lstat is needed here: stat would follow the link and report its target's type.
  return has_type(sfs::lstat(*this), sfs::S_SYMLINK);
}

bool Path::exists() const {
  // Any error gives false; try_exists keeps the error instead.
  return sfs::stat(*this).is_ok();
}

io::Result<bool> Path::try_exists() const {
  return sfs::exists(*this);
}

}  // namespace vela::std::path
