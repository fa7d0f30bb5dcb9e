// The one catch path: every catch point (catch_unwind, the runtime entry, thread start) runs
// its code through try_catch, which calls the catch routine and ends a caught panic.
#pragma once

#include "vela/alloc/boxed/any_box.h"
#include "vela/core/panicking/entry_points.h"

namespace vela::std::panicking::catch_unwind {

// Takes the payload out of the caught exception object (aborting for a foreign exception) and
// ends the panic: the global count and the thread's count fall, the in-hook flag is cleared.
::vela::alloc::boxed::AnyBox cleanup(void* exception);

// Runs f(data). When a panic unwinds out of it, the panic is ended (cleanup) and its payload
// is handed to on_catch(data, payload), which may move it out; what on_catch leaves in
// *payload is dropped afterwards. Returns true when a panic was caught. on_catch runs outside
// the catch routine, so it may itself panic. A foreign exception aborts ("Vela cannot catch
// foreign exceptions").
// Inline, so a catch point costs the catch routine's call and one call of f.
inline bool try_catch(void (*f)(void* data), void* data,
                      void (*on_catch)(void* data, ::vela::alloc::boxed::AnyBox* payload)) {
  struct Call {
    void (*f)(void*);
    void* data;
    void* exception;
  } call{f, data, nullptr};
  auto run = [](void* c) { static_cast<Call*>(c)->f(static_cast<Call*>(c)->data); };
  auto record = [](void* c, void* exception) { static_cast<Call*>(c)->exception = exception; };
  if (__builtin_expect(__velac::__vela_try(run, &call, record) == 0, 1)) return false;
  ::vela::alloc::boxed::AnyBox payload = cleanup(call.exception);
  on_catch(data, &payload);
  return true;
}

}  // namespace vela::std::panicking::catch_unwind
