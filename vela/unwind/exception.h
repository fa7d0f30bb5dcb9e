// The Vela exception object and the entry points that start an unwind and take it back.
//
// A panic travels through the system unwinder as a 56-byte object: the unwinding interface's
// header (class "OWL\0VELA", cleanup callback, two unwinder words), a canary that proves this
// copy of the runtime made it, and the boxed payload.
#pragma once

#include <unwind.h>

#include "vela/core/any/any_vtable.h"
#include "vela/core/panicking/entry_points.h"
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

// The entry points the unwinder defines (__vela_start_panic, __vela_panic_cleanup, __vela_try)
// and those of the standard library it calls are declared in vela/core/panicking/entry_points.h.
