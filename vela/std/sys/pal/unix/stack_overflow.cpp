// The stack-overflow guard is not built yet: these are the runtime entry's and the thread start
// routine's call sites for it, and they install and release nothing until the guard lands here.
#include "vela/std/sys/pal/unix/stack_overflow.h"

namespace vela::std::sys::pal::unix::stack_overflow {

u64 page_size() {
  return 0;
}
void init() {}
void cleanup() {}
Handler make_handler(bool, Option<alloc::boxed::BoxBytes>) {
  return Handler();
}
void drop_handler(void*) {}
Handler::~Handler() {}
usize sigstack_size() {
  return 8192;
}

}  // namespace vela::std::sys::pal::unix::stack_overflow
