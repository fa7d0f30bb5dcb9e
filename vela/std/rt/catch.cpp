// Until the unwinding catch routine is connected, these run the code directly: a panic then
// ends the process inside the panic runtime instead of reaching this catch.
#include "vela/std/rt/catch.h"

namespace vela::std::rt {

bool catch_panic_dropping_payload(void (*f)(void*), void* data) {
  f(data);
  return false;
}

bool catch_panic_leaking_payload(void (*f)(void*), void* data) {
  f(data);
  return false;
}

}  // namespace vela::std::rt
