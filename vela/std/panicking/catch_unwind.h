// What a catch point does once it has caught an exception.
#pragma once

#include "vela/alloc/boxed/any_box.h"

namespace vela::std::panicking::catch_unwind {

// Takes the payload out of the caught exception object (aborting for a foreign exception) and
// ends the panic: the global count and the thread's count fall, the in-hook flag is cleared.
::vela::alloc::boxed::AnyBox cleanup(void* exception);

}  // namespace vela::std::panicking::catch_unwind
