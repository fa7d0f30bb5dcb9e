#include "vela/std/sys/backtrace/markers.h"

namespace vela::std::sys::backtrace {

__attribute__((noinline)) void __vela_end_short_backtrace(void (*f)(void*), void* data) {
  f(data);
  // Keeps the call from becoming a tail call, so the frame stays on the stack.
  __asm__ volatile("" ::: "memory");
}

}  // namespace vela::std::sys::backtrace
