/*
 * Keeps LazyLock's poisoned-access panic out of line, so the header template only declares it.
 */
#include "vela/std/sync/lazy_lock.h"

#include "vela/core/panicking/panic.h"

namespace vela::std::sync::lazy_lock {

void panic_poisoned() {
  core::panicking::panic("LazyLock instance has previously been poisoned");
}

}  // namespace vela::std::sync::lazy_lock
