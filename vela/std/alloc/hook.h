// The replaceable allocation-error hook and the out-of-memory path.
#pragma once

#include "vela/core/sync/atomic.h"

#include "vela/core/alloc/layout.h"

namespace vela::std::alloc {

using AllocErrorHook = void (*)(core::alloc::Layout);

// The hook run on allocation failure; null means default_alloc_error_hook. Plain relaxed
// accesses: the last setter wins, and any thread's next failure sees it.
extern Atomic<AllocErrorHook> HOOK;

void set_alloc_error_hook(AllocErrorHook hook);
// The hook in force before `set_alloc_error_hook`, resetting to the default.
AllocErrorHook take_alloc_error_hook();
// Writes "memory allocation of {size} bytes failed\n" straight to descriptor 2 (or panics with
// that message when the program asked for panicking allocation failures).
void default_alloc_error_hook(core::alloc::Layout layout);
// Runs the hook, then aborts if it returns.
[[noreturn]] void vela_oom(core::alloc::Layout layout);

}  // namespace vela::std::alloc
