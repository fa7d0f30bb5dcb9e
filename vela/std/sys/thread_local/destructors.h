// Destructors of thread-local values: arranging for a value to be dropped when its thread ends.
//
// The C library's `__cxa_thread_atexit_impl` (glibc 2.18 and later) runs registered destructors
// at thread exit, last registered first, before any pthread key destructor. Where it is
// missing, a per-thread list takes its place; the guard key's exit routine runs that list. The
// list also takes what is registered after the C library's destructors have run (a value first
// used by a pthread key destructor), which the C library would keep without running.
#pragma once

#include "vela/types.h"

namespace vela::std::sys::thread_local_::destructors {

using Dtor = void (*)(void* value);

namespace linux_like {
// Arranges for `dtor(value)` to run when the calling thread exits.
void register_(void* value, Dtor dtor);
// Records that the C library has run the calling thread's registrations (the thread is in its
// pthread key destructors): later registrations go to the list.
void c_library_done();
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
