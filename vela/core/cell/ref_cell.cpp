/*
 * Panics for a refused mutable borrow, passing on the location it was given.
 */
#include "vela/core/cell/ref_cell.h"

#include "vela/core/panicking/panic.h"

namespace vela::core::cell::detail {

void already_borrowed(const panic::location::Location& loc) {
  panicking::panic("already borrowed", loc);
}

}  // namespace vela::core::cell::detail
