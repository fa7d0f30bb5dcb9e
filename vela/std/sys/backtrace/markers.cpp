#include "vela/std/sys/backtrace/markers.h"

namespace vela::std::sys::backtrace {

VELA_BACKTRACE_MARKER void __vela_end_short_backtrace(void (*f)(void*), void* data) {
  f(data);
  // Keeps the call from becoming a tail call, so the frame stays on the stack.
  __asm__ volatile("" ::: "memory");
}

VELA_BACKTRACE_MARKER i32 __vela_begin_short_backtrace(const core::ops::function::FnRef<i32()>& f) {
  i32 r = f();
  __asm__ volatile("" ::: "memory");
  return r;
}

}  // namespace vela::std::sys::backtrace
