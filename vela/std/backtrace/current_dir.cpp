#include "vela/std/backtrace/current_dir.h"

#include "vela/std/sys/pal/unix/getcwd.h"

namespace vela::std::backtrace {

core::option::Option<path::PathBuf> current_dir() {
  io::Result<path::PathBuf> cwd = sys::pal::unix::os::getcwd();
  if (cwd.is_err()) return core::option::None;
  return core::option::Option<path::PathBuf>(::std::move(*cwd));
}

}  // namespace vela::std::backtrace
