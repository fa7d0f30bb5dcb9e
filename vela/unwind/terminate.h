// The terminate handler for a panic that reaches a C++ `noexcept` boundary.
//
// C++ frames that must not throw hand the exception that reaches them to `std::terminate`.
// A destructor that throws while a landing pad runs it ends there too. When the exception is a
// Vela panic, the process ends in the "panic in a destructor during cleanup" abort if the thread
// was already unwinding an earlier panic, and in the "panic in a function that cannot unwind"
// abort otherwise; any other cause goes to the handler that was installed before.
#pragma once

#include "vela/core/panic/location.h"

namespace vela::unwind {

// Installs the handler once per process; called when the first panic starts.
void install_terminate_handler();

// The location the handler reports its panic at.
const core::panic::location::Location& terminate_location();

}  // namespace vela::unwind
