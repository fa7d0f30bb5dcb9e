// Destructors of thread-local values: arranging for a value to be dropped when its thread ends.
//
// The C library's `__cxa_thread_atexit_impl` (glibc 2.18 and later) runs registered destructors
// at thread exit, last registered first, before any pthread key destructor. Where it is
// missing, a per-thread list takes its place; the guard key's exit routine runs that list.
#pragma once

#include "vela/types.h"

namespace vela::std::sys::thread_local_::destructors {

using Dtor = void (*)(void* value);

namespace linux_like {
// Arranges for `dtor(value)` to run when the calling thread exits.
void register_(void* value, Dtor dtor);
}  // namespace linux_like

namespace list {
// The fallback: appends (value, dtor) to the calling thread's list and makes sure the guard
// key will run it. A registration that re-enters while the list is being changed (only the
// global allocator can cause that) is the fatal runtime error "the global allocator may not
// use TLS with destructors".
void register_(void* value, Dtor dtor);
// Runs the calling thread's list, last registered first, including entries that destructors
// add meanwhile, then frees it.
void run();
}  // namespace list

}  // namespace vela::std::sys::thread_local_::destructors
