/*
 * Turns a failed reservation into its Display text, one fixed sentence for each of the two causes.
 */
#include "vela/alloc/collections/try_reserve_error.h"

#include "vela/core/fmt/formatter.h"

namespace vela::core::fmt {

Result Display<::vela::alloc::collections::TryReserveError>::fmt(
    const ::vela::alloc::collections::TryReserveError& e, Formatter& f) {
  // The refused layout's size and alignment are not part of the text.
  return f.pad(e.is_capacity_overflow()
                   ? "memory allocation failed because the computed capacity exceeded the "
                     "collection's maximum"
                   : "memory allocation failed because the memory allocator returned an error");
}

}  // namespace vela::core::fmt
