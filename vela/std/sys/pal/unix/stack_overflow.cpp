// The stack-overflow guard is not built yet: these are the runtime entry's call sites for it,
// and they install and release nothing until the guard itself lands here.
#include "vela/std/sys/pal/unix/stack_overflow.h"

namespace vela::std::sys::pal::unix::stack_overflow {

void init() {}
void cleanup() {}

}  // namespace vela::std::sys::pal::unix::stack_overflow
