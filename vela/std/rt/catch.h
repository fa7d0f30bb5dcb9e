// The runtime entry's two ways of running code under a panic catch.
#pragma once

namespace vela::std::rt {

// Runs f(data); true when it panicked. The payload is dropped; a panic while dropping it is a
// fatal runtime error ("drop of the panic payload panicked").
bool catch_panic_dropping_payload(void (*f)(void*), void* data);
// Runs f(data); true when it panicked. The payload is deliberately leaked: the caller aborts
// and must not run program code (the payload's destructor) on the way.
bool catch_panic_leaking_payload(void (*f)(void*), void* data);

}  // namespace vela::std::rt
