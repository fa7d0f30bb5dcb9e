/*
 * Turns the environment's fallible directory lookup into an Option, discarding the error and
 * moving the path out on success.
 */
#include "vela/std/backtrace/current_dir.h"

#include "vela/std/env/paths.h"

namespace vela::std::backtrace {

core::option::Option<path::PathBuf> current_dir() {
  io::Result<path::PathBuf> cwd = env::current_dir();
  if (cwd.is_err()) return core::option::None;
  return core::option::Option<path::PathBuf>(::std::move(*cwd));
}

}  // namespace vela::std::backtrace
