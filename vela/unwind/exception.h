// The Vela exception object and the entry points that start an unwind and take it back.
//
// A panic travels through the system unwinder as a 56-byte object: the unwinding interface's
// header (class "OWL\0VELA", cleanup callback, two unwinder words), a canary that proves this
// copy of the runtime made it, and the boxed payload.
#pragma once

#include <unwind.h>

#include "vela/alloc/boxed/any_box.h"
#include "vela/core/panic/panic_payload.h"
#include "vela/types.h"

namespace vela::unwind {

// "OWL\0VELA" read as a little-endian 64-bit value.
inline constexpr u64 EXCEPTION_CLASS = 0x414c4556004c574fULL;

struct Exception {
  u64 exception_class;
  void (*exception_cleanup)(_Unwind_Reason_Code reason, _Unwind_Exception* exception);
  u64 private_words[2];
  const u8* canary;
  // The payload box: data pointer, then its table.
  void* payload_data;
  const ::vela::core::any::AnyVTable* payload_vtable;
};
static_assert(sizeof(Exception) == 56 && alignof(Exception) == 8);

// The address every exception made by this copy of the runtime carries.
const u8* canary();

// Whether `exception` is a Vela exception made by this copy of the runtime.
bool is_own_exception(const void* exception);

// How many Vela exceptions raised by the calling thread are still travelling through the
// unwinder (raised, and neither caught nor deleted).
u32 exceptions_in_flight();

}  // namespace vela::unwind

namespace __velac {

// Boxes the payload, builds the exception object and raises it. Returns only when the unwinder
// refused, with its reason code.
vela::u32 __vela_start_panic(vela::core::panic::PanicPayload& payload);
// Takes the payload out of a caught exception and frees the object; a foreign exception (or
// one from another copy of the runtime) aborts.
vela::alloc::boxed::AnyBox __vela_panic_cleanup(void* exception);
// "Vela panics must be rethrown": another runtime deleted a Vela exception.
[[noreturn]] void __vela_drop_panic();
// "Vela cannot catch foreign exceptions".
[[noreturn]] void __vela_foreign_exception();

}  // namespace __velac
