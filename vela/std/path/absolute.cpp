// std::path::absolute: the platform's rule.

#include "vela/std/path/path.h"
#include "vela/std/sys/path/unix.h"

namespace vela::std::path {

io::Result<PathBuf> absolute(Path path) {
  return sys::path::unix::absolute(path);
}

}  // namespace vela::std::path
