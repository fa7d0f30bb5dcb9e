// The panics of the sorting and selection routines.
#include "vela/core/fmt/front_end.h"
#include "vela/core/panicking/panic.h"
#include "vela/core/slice/sort/compare.h"
#include "vela/core/slice/sort/select.h"

namespace vela::core::slice::sort {

void panic_on_ord_violation(const panic::location::Location& loc) {
  core::panicking::panic("the comparison does not implement a total order", loc);
}

// The select_nth_unstable entry points call this before moving any element, so the slice keeps its
// order. An empty slice always ends here, since even index 0 is not below length 0.
void select_index_fail(usize index, usize len, const panic::location::Location& loc) {
  core::panicking::panic_fmt(
      vela::format_args("select_nth_unstable: index {} is out of range for a slice of length {}",
                        index, len),
      loc);
}

}  // namespace vela::core::slice::sort
