/*
 * Holds the out-of-line panic that stops a nested lock before its count wraps.
 */
#include "vela/std/sync/reentrant_lock.h"

#include "vela/core/panicking/panic.h"

namespace vela::std::sync::reentrant_lock {

void panic_count_overflow() {
  core::panicking::panic("lock count overflow in reentrant mutex");
}

}  // namespace vela::std::sync::reentrant_lock
