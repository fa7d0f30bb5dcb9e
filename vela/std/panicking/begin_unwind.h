// The standard library's panic handler: counting, the hook, and handing the payload to the
// unwinder.
#pragma once

#include "vela/core/panic/location.h"
#include "vela/core/panic/panic_info.h"
#include "vela/core/panic/panic_payload.h"
#include "vela/core/panicking/entry_points.h"
#include "vela/core/str/str.h"
#include "vela/std/panicking/payloads.h"
#include "vela/std/sys/backtrace/markers.h"
#include "vela/types.h"

namespace __velac {

// vela_begin_unwind, the handler the core entry points call, is declared with the other
// entry points in vela/core/panicking/entry_points.h.

// Starts the unwind with `payload`; a refusal by the unwinder is a fatal runtime error
// ("failed to initiate panic, error {code}").
[[noreturn]] void vela_panic(vela::core::panic::PanicPayload& payload);

}  // namespace __velac

namespace vela::std::panicking {

using core::panic::location::Location;

// Counts the panic, aborts for a panic inside a hook or under the always-abort flag, runs the
// hook, then aborts (`can_unwind` false) or unwinds.
[[noreturn]] void panic_with_hook(core::panic::PanicPayload& payload, const Location& location,
                                  bool can_unwind, bool force_no_backtrace);

// A panic whose payload is `message` itself, of the caller's type.
template <class M>
[[noreturn]] void begin_panic(M message, const Location& location = Location::caller()) {
  struct Call {
    M* message;
    const Location* location;
  };
  Call call{&message, &location};
  sys::backtrace::__vela_end_short_backtrace(
      [](void* data) {
        Call& c = *static_cast<Call*>(data);
        begin_panic_payload::Payload<M> payload(static_cast<M&&>(*c.message));
        panic_with_hook(payload, *c.location, /*can_unwind=*/true, /*force_no_backtrace=*/false);
      },
      &call);
  __builtin_unreachable();
}

// Starts a panic whose payload is the given static text, at a fixed location in the library.
extern void (*const EMPTY_PANIC)(Str message);

}  // namespace vela::std::panicking
