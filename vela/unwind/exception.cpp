#include "vela/unwind/exception.h"

#include "vela/alloc/alloc/entry_points.h"
#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/alloc/boxed/any_box.h"
#include "vela/core/alloc/layout.h"
#include "vela/unwind/terminate.h"

namespace vela::unwind {
namespace {

// Its address is the canary; its value is never read.
constexpr u8 CANARY = 0;

thread_local u32 IN_FLIGHT = 0;

void count_raise() {
  IN_FLIGHT += 1;
}
void count_end() {
  IN_FLIGHT -= 1;
}

constexpr core::alloc::Layout EXCEPTION_LAYOUT =
    core::alloc::Layout::from_size_align_unchecked(sizeof(Exception), alignof(Exception));

void free_exception(Exception* exception) {
  __velac::__vela_dealloc(exception, sizeof(Exception), alignof(Exception));
}

::vela::core::any::AnyPtr take_payload(const Exception* exception) {
  return ::vela::core::any::AnyPtr{exception->payload_data, exception->payload_vtable};
}

// Called by another runtime that deletes a Vela exception instead of resuming it. Dropping the
// payload may run program code; were it to unwind, the noexcept boundary turns that into the
// "panic in a function that cannot unwind" abort through the terminate handler.
void exception_cleanup(_Unwind_Reason_Code, _Unwind_Exception* object) noexcept {
  Exception* exception = reinterpret_cast<Exception*>(object);
  count_end();
  {
    ::vela::alloc::boxed::AnyBox payload =
        ::vela::alloc::boxed::AnyBox::from_raw(take_payload(exception));
    free_exception(exception);
  }
  __velac::__vela_drop_panic();
}

}  // namespace

const u8* canary() {
  return &CANARY;
}

u32 exceptions_in_flight() {
  return IN_FLIGHT;
}

bool is_own_exception(const void* exception) {
  const Exception* e = static_cast<const Exception*>(exception);
  return e->exception_class == EXCEPTION_CLASS && e->canary == &CANARY;
}

}  // namespace vela::unwind

namespace __velac {

using vela::unwind::Exception;

vela::u32 __vela_start_panic(vela::core::panic::PanicPayload& payload) {
  vela::unwind::install_terminate_handler();
  vela::core::any::AnyPtr box = payload.take_box();
  __vela_no_alloc_shim_is_unstable_v2();
  void* memory = __vela_alloc(sizeof(Exception), alignof(Exception));
  if (memory == nullptr) {
    { vela::alloc::boxed::AnyBox dropped = vela::alloc::boxed::AnyBox::from_raw(box); }
    vela::alloc::alloc::handle_alloc_error(vela::unwind::EXCEPTION_LAYOUT);
  }
  Exception* exception = static_cast<Exception*>(memory);
  exception->exception_class = vela::unwind::EXCEPTION_CLASS;
  exception->exception_cleanup = &vela::unwind::exception_cleanup;
  exception->private_words[0] = 0;
  exception->private_words[1] = 0;
  exception->canary = vela::unwind::canary();
  exception->payload_vtable = box.vtable;
  exception->payload_data = box.data;
  vela::unwind::count_raise();
  vela::u32 code = _Unwind_RaiseException(reinterpret_cast<_Unwind_Exception*>(exception));
  vela::unwind::count_end();
  return code;
}

vela::core::any::AnyPtr __vela_panic_cleanup(void* object) {
  Exception* exception = static_cast<Exception*>(object);
  if (exception->exception_class != vela::unwind::EXCEPTION_CLASS) {
    // The foreign runtime's own cleanup frees its object.
    _Unwind_DeleteException(static_cast<_Unwind_Exception*>(object));
    __vela_foreign_exception();
  }
  // Made by another copy of this runtime: not ours to free either.
  if (exception->canary != vela::unwind::canary()) __vela_foreign_exception();
  vela::unwind::count_end();
  vela::core::any::AnyPtr payload = vela::unwind::take_payload(exception);
  vela::unwind::free_exception(exception);
  return payload;
}

}  // namespace __velac
