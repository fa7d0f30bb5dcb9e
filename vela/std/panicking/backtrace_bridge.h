// Where panic reports meet backtraces: the process-wide lock that keeps concurrent reports
// apart, the printing of a panic's backtrace, and the marker frame short backtraces start at.
#pragma once

#include <type_traits>

#include "vela/core/fmt/write.h"
#include "vela/std/panic/backtrace_style.h"

namespace vela::std::sys::backtrace {

// Calls f(data). Its frame marks where a short backtrace starts: everything deeper is panic
// machinery. It is a real, never inlined function so that the printer can find it by name.
void __vela_end_short_backtrace(void (*f)(void* data), void* data);

// Calls f() and returns its result. Its frame marks where a short backtrace stops: everything
// shallower is the thread's start-up. Instantiated where threads call user code; never inlined,
// so each instance is a real frame whose name the printer finds.
template <class F>
[[gnu::noinline]] ::std::invoke_result_t<F&> __vela_begin_short_backtrace(F& f) {
  if constexpr (::std::is_void_v<::std::invoke_result_t<F&>>) {
    f();
    // Keeps the call from becoming a tail call, so the frame stays on the stack.
    __asm__ volatile("" ::: "memory");
  } else {
    ::std::invoke_result_t<F&> r = f();
    __asm__ volatile("" ::: "memory");
    return r;
  }
}

}  // namespace vela::std::sys::backtrace

namespace vela::std::panicking::report {

// Holds the process-wide backtrace lock for the whole of a report.
class BacktraceLockGuard {
 public:
  BacktraceLockGuard();
  ~BacktraceLockGuard();
  BacktraceLockGuard(const BacktraceLockGuard&) = delete;
  BacktraceLockGuard& operator=(const BacktraceLockGuard&) = delete;
};

// Prints the current thread's backtrace in `style` (short or full) after a panic report. The
// lock is held by the caller.
void print_panic_backtrace(core::fmt::Write& out, panic::BacktraceStyle style);

}  // namespace vela::std::panicking::report
