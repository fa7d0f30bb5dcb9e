#include "vela/std/panicking/backtrace_bridge.h"

#include "vela/std/sys/sync/mutex/futex.h"

namespace vela::std::sys::backtrace {

__attribute__((noinline)) void __vela_end_short_backtrace(void (*f)(void*), void* data) {
  f(data);
  // Keeps the call from becoming a tail call, so the frame stays on the stack.
  __asm__ volatile("" ::: "memory");
}

}  // namespace vela::std::sys::backtrace

namespace vela::std::panicking::report {
namespace {

// Serializes panic reports until stack walking brings the lock shared with the backtrace
// printer and symbolizer.
sys::sync::mutex::futex::Mutex BACKTRACE_LOCK;

}  // namespace

BacktraceLockGuard::BacktraceLockGuard() {
  BACKTRACE_LOCK.lock();
}
BacktraceLockGuard::~BacktraceLockGuard() {
  BACKTRACE_LOCK.unlock();
}

void print_panic_backtrace(core::fmt::Write&, panic::BacktraceStyle) {
  // Capturing and printing frames arrives with the backtrace printer; until then the report
  // ends after the message in the short and full styles.
}

}  // namespace vela::std::panicking::report
