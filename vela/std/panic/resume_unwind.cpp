/*
 * Restarts an unwind from an already boxed payload: the panic is counted with the in-hook flag off
 * and goes straight to vela_panic, bypassing panic_with_hook and so the hook.
 */
#include "vela/std/panic/resume_unwind.h"

#include "vela/std/panicking/begin_unwind.h"
#include "vela/std/panicking/panic_count.h"
#include "vela/std/panicking/payloads.h"

namespace vela::std::panic {

void resume_unwind(::vela::alloc::boxed::AnyBox payload) {
  (void)panicking::panic_count::increase(/*run_panic_hook=*/false);
  panicking::resume_unwind::RewrapBox rewrap(static_cast<::vela::alloc::boxed::AnyBox&&>(payload));
  __velac::vela_panic(rewrap);
}

void always_abort() {
  panicking::panic_count::set_always_abort();
}

}  // namespace vela::std::panic
