// The one catch path: every catch point (catch_unwind, the runtime entry, thread start) runs
// its code through the catch routine here, and a caught panic is ended by `cleanup`.
#pragma once

#include "vela/alloc/boxed/any_box.h"
#include "vela/core/panicking/entry_points.h"

namespace vela::std::panicking::catch_unwind {

// Takes the payload out of the caught exception object (aborting for a foreign exception) and
// ends the panic: the global count and the thread's count fall, the in-hook flag is cleared.
::vela::alloc::boxed::AnyBox cleanup(void* exception);

// What the data of a catch point begins with: the catch routine records the caught exception
// object here (it is read only after that, so it needs no initial value).
struct CatchFrame {
  void* exception;
};

// The catch routine, called straight through its address in the global offset table rather
// than through the PLT stub: the compiler is not shown where the address comes from, so it
// loads it and calls it.
[[gnu::always_inline]] inline auto catch_routine() {
  int (*routine)(void (*)(void*), void*, void (*)(void*, void*)) = &__velac::__vela_try;
  __asm__("" : "+r"(routine));
  return routine;
}

// Runs f(frame), where `frame` heads the caller's data, so f reaches the data without another
// call in between. Returns true when a panic (or a foreign exception) unwound out of f, with
// the exception object in frame->exception for `cleanup`.
[[gnu::always_inline]] inline bool try_catch_frame(void (*f)(void* frame), CatchFrame* frame) {
  auto record = [](void* data, void* exception) {
    static_cast<CatchFrame*>(data)->exception = exception;
  };
  return __builtin_expect(catch_routine()(f, frame, record) != 0, 0);
}

// Runs f(data). When a panic unwinds out of it, the panic is ended (cleanup) and its payload
// is handed to on_catch(data, payload), which may move it out; what on_catch leaves in
// *payload is dropped afterwards. Returns true when a panic was caught. on_catch runs outside
// the catch routine, so it may itself panic. A foreign exception aborts ("Vela cannot catch
// foreign exceptions").
inline bool try_catch(void (*f)(void* data), void* data,
                      void (*on_catch)(void* data, ::vela::alloc::boxed::AnyBox* payload)) {
  struct Call {
    CatchFrame frame;
    void (*f)(void*);
    void* data;
  } call{{nullptr}, f, data};
  auto run = [](void* c) { static_cast<Call*>(c)->f(static_cast<Call*>(c)->data); };
  if (!try_catch_frame(run, &call.frame)) return false;
  ::vela::alloc::boxed::AnyBox payload = cleanup(call.frame.exception);
  on_catch(data, &payload);
  return true;
}

}  // namespace vela::std::panicking::catch_unwind
