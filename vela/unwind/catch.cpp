/*
 * Runs a callback under the assembly catch routine and hands the payload of a caught panic to a
 * second callback, with a Call on the stack carrying the exception pointer back out.
 */
#include "vela/unwind/catch.h"

#include "vela/std/panicking/catch_unwind.h"

namespace vela::unwind {
namespace {

struct Call {
  void (*f)(void*);
  void* data;
  void* exception;
};

void run(void* call) {
  Call& c = *static_cast<Call*>(call);
  c.f(c.data);
}

// Only stores the pointer, since nothing may unwind from here; cleanup and on_catch wait until
// __vela_try has returned.
void record_exception(void* call, void* exception) {
  static_cast<Call*>(call)->exception = exception;
}

}  // namespace

bool try_catch(void (*f)(void*), void* data,
               void (*on_catch)(void*, ::vela::alloc::boxed::AnyBox*)) {
  Call call{f, data, nullptr};
  if (__velac::__vela_try(&run, &call, &record_exception) == 0) return false;
  ::vela::alloc::boxed::AnyBox payload = std::panicking::catch_unwind::cleanup(call.exception);
  on_catch(data, &payload);
  return true;
}

}  // namespace vela::unwind
