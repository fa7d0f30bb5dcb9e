// The two marker frames of short backtraces.
//
// A short backtrace shows the frames between them: it starts after the frame of
// `__vela_end_short_backtrace` (everything deeper is the panic machinery) and stops at the
// frame of `__vela_begin_short_backtrace` (everything shallower is the runtime entry or the
// thread start). The printer finds them by name in the resolved symbols, so both are real,
// never inlined functions whose call of `f` is not a tail call: the frame stays on the stack
// while `f` runs.
#pragma once

#include <type_traits>

#include "vela/core/ops/function.h"
#include "vela/types.h"

// Never inlined, and never cloned into a specialized local copy, whose name the dynamic
// symbols would not show.
#if defined(__clang__)
#define VELA_BACKTRACE_MARKER [[gnu::noinline]]
#else
#define VELA_BACKTRACE_MARKER [[gnu::noinline, gnu::noclone]]
#endif

namespace vela::std::sys::backtrace {

// Calls f(data).
VELA_BACKTRACE_MARKER void __vela_end_short_backtrace(void (*f)(void* data), void* data);

// Calls f() and returns its result. Instantiated where the runtime entry and thread start call
// the program's code.
template <class F>
VELA_BACKTRACE_MARKER ::std::invoke_result_t<F&> __vela_begin_short_backtrace(F& f) {
  if constexpr (::std::is_void_v<::std::invoke_result_t<F&>>) {
    f();
    __asm__ volatile("" ::: "memory");
  } else {
    ::std::invoke_result_t<F&> r = f();
    __asm__ volatile("" ::: "memory");
    return r;
  }
}

// The runtime entry's instance: a plain function rather than a template instance, so that it is
// among the library's exported symbols (an instance's name begins with its return type and
// escapes the export table) and the dynamic linker alone can name it when nothing else can.
VELA_BACKTRACE_MARKER i32 __vela_begin_short_backtrace(const core::ops::function::FnRef<i32()>& f);

}  // namespace vela::std::sys::backtrace
