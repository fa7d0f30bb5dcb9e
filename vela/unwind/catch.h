// Running code under a panic catch.
#pragma once

#include "vela/alloc/boxed/any_box.h"
#include "vela/types.h"

namespace __velac {
// The catch routine (assembly): calls f(data) and returns 0, or, when an exception unwinds
// out of f, calls catch_fn(data, exception object) and returns 1. catch_fn must not unwind.
int __vela_try(void (*f)(void* data), void* data, void (*catch_fn)(void* data, void* exception));
}  // namespace __velac

namespace vela::unwind {

// Runs f(data). When a panic unwinds out of it, the panic is ended (the exception object is
// freed and the panic counts fall) and its payload is handed to on_catch(data, payload), which
// may move it out; what on_catch leaves in *payload is dropped afterwards. Returns true when a
// panic was caught. on_catch runs outside the catch routine, so it may itself panic.
// A foreign exception aborts ("Vela cannot catch foreign exceptions").
bool try_catch(void (*f)(void* data), void* data,
               void (*on_catch)(void* data, ::vela::alloc::boxed::AnyBox* payload));

}  // namespace vela::unwind
