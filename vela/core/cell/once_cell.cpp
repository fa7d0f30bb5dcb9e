/*
 * Raises the panics for misused one-time cells; neither function returns to the template that
 * called it.
 */
#include "vela/core/cell/once_cell.h"

#include "vela/core/panicking/panic.h"

namespace vela::core::cell::detail {

void reentrant_init() {
  panicking::panic("reentrant init");
}

void lazy_cell_poisoned() {
  panicking::panic("LazyCell instance has previously been poisoned");
}

}  // namespace vela::core::cell::detail
