// The runtime entry's catches, on the library's catch routine.
#include "vela/std/rt/catch.h"

#include "vela/alloc/boxed/any_box.h"
#include "vela/std/panicking/catch_unwind.h"
#include "vela/std/rt/rtabort.h"

namespace vela::std::rt {
namespace {

void leak_payload(void*, ::vela::alloc::boxed::AnyBox* payload) {
  payload->into_raw();
}

void drop_payload(void* payload) {
  ::vela::alloc::boxed::AnyBox dropped = static_cast<::vela::alloc::boxed::AnyBox&&>(
      *static_cast<::vela::alloc::boxed::AnyBox*>(payload));
}

// The payload's destructor is program code: a panic in it cannot be handed anywhere.
void drop_payload_or_abort(void*, ::vela::alloc::boxed::AnyBox* payload) {
  if (panicking::catch_unwind::try_catch(&drop_payload, payload, &leak_payload))
    rtabort("drop of the panic payload panicked");
}

}  // namespace

bool catch_panic_dropping_payload(void (*f)(void*), void* data) {
  return panicking::catch_unwind::try_catch(f, data, &drop_payload_or_abort);
}

bool catch_panic_leaking_payload(void (*f)(void*), void* data) {
  return panicking::catch_unwind::try_catch(f, data, &leak_payload);
}

}  // namespace vela::std::rt
