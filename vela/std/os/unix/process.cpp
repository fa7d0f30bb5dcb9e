/*
 * Gives the parent's pid by forwarding to the sys layer's getppid.
 */
#include "vela/std/os/unix/process.h"

#include "vela/std/sys/process/unix/process.h"

namespace vela::std::os::unix::process {

u32 parent_id() {
  return sys::process::unix::getppid();
}

}  // namespace vela::std::os::unix::process
