// Raising a caught payload again, without running the panic hook.
#pragma once

#include "vela/alloc/boxed/any_box.h"

namespace vela::std::panic {

// Unwinds with `payload` as it is: nothing is printed, and the catch that stops this unwind
// receives the very same payload object.
[[noreturn]] void resume_unwind(::vela::alloc::boxed::AnyBox payload);

// Makes every later panic in the process abort at once, without unwinding.
void always_abort();

}  // namespace vela::std::panic
