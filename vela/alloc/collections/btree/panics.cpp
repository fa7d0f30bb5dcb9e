// The panics of range queries on the ordered map and set.
#include "vela/alloc/collections/btree/map.h"
#include "vela/core/panicking/panic.h"

namespace vela::alloc::collections::btree {

void range_start_after_end(const core::panic::location::Location& loc) {
  core::panicking::panic("range start is greater than range end in an ordered map", loc);
}

void range_empty_excluded(const core::panic::location::Location& loc) {
  core::panicking::panic("range start and end are equal and excluded in an ordered map", loc);
}

}  // namespace vela::alloc::collections::btree
