#include "vela/std/sys/backtrace/unwind.h"

#include <unwind.h>

#include "vela/core/panicking/panic.h"

namespace vela::std::sys::backtrace::unwind {
namespace {

struct Walk {
  bool (*step)(RawContext*, void*);
  void* data;
};

// Armed while the step runs: if the step unwinds, its destructor runs on the way out and
// stops the panic before it reaches the unwinder's own frames.
struct Bomb {
  bool armed = true;
  ~Bomb() noexcept(false) {
    if (armed) core::panicking::panic_nounwind("cannot panic during the backtrace function");
  }
};

// _URC_FAILURE stops the walk; the unwinder's own enumeration has no such value on this target,
// but any code other than _URC_NO_REASON ends _Unwind_Backtrace.
constexpr int URC_FAILURE = 9;

_Unwind_Reason_Code trace_fn(_Unwind_Context* ctx, void* arg) {
  Walk& walk = *static_cast<Walk*>(arg);
  Bomb bomb;
  bool keep_going = walk.step(reinterpret_cast<RawContext*>(ctx), walk.data);
  bomb.armed = false;
  return keep_going ? _URC_NO_REASON : static_cast<_Unwind_Reason_Code>(URC_FAILURE);
}

_Unwind_Context* unwrap(RawContext* ctx) {
  return reinterpret_cast<_Unwind_Context*>(ctx);
}

}  // namespace

usize context_ip(RawContext* ctx) {
  return static_cast<usize>(_Unwind_GetIP(unwrap(ctx)));
}

usize context_cfa(RawContext* ctx) {
  return static_cast<usize>(_Unwind_GetCFA(unwrap(ctx)));
}

usize find_enclosing_function(usize ip) {
  return reinterpret_cast<usize>(_Unwind_FindEnclosingFunction(reinterpret_cast<void*>(ip)));
}

void trace_raw(bool (*step)(RawContext*, void*), void* data) {
  Walk walk{step, data};
  _Unwind_Backtrace(&trace_fn, &walk);
}

}  // namespace vela::std::sys::backtrace::unwind
