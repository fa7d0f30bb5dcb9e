// The link-level entry points that join the parts of the panic machinery.
//
// Core raises every panic through the handler the standard library defines. The standard
// library's panicking (vela/std/panicking) and the unwinder (vela/unwind) reach each other only
// through the entry points below, never through each other's headers. They are declared here,
// below all of them, so that each side compiles against the one declaration and the linker
// joins the two.
#pragma once

#include "vela/core/any/any_vtable.h"
#include "vela/core/panic/panic_info.h"
#include "vela/core/panic/panic_payload.h"
#include "vela/types.h"

namespace __velac {

// Defined by the standard library.

// The panic handler the core entry points call: builds the payload from the message (a
// static text when the message is one literal piece), runs the hook and unwinds or aborts.
[[noreturn]] void vela_begin_unwind(const vela::core::panic::PanicInfo& info);
// "Vela panics must be rethrown": another runtime deleted a Vela exception.
[[noreturn]] void __vela_drop_panic();
// "Vela cannot catch foreign exceptions".
[[noreturn]] void __vela_foreign_exception();
// SIGABRT now, for compiled code and the panic runtime: nothing is flushed, no cleanup.
[[noreturn]] void __vela_abort();

// Defined by the unwinder.

// Takes the payload's box, builds the exception object and raises it. Returns only when the
// unwinder refused, with its reason code.
vela::u32 __vela_start_panic(vela::core::panic::PanicPayload& payload);
// Takes the payload out of a caught exception and frees the object; the caller owns the
// payload. A foreign exception (or one from another copy of the runtime) aborts.
vela::core::any::AnyPtr __vela_panic_cleanup(void* exception);
// The catch routine (assembly): calls f(data) and returns 0, or, when an exception unwinds
// out of f, calls catch_fn(data, exception object) and returns 1. catch_fn must not unwind.
int __vela_try(void (*f)(void* data), void* data, void (*catch_fn)(void* data, void* exception));

}  // namespace __velac
